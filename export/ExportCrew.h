#pragma once

// The inside of an export team (ExportTeam in ParallelExport.h), for the
// files that make it up: ParallelExport.cpp (the threads, the runs, the
// pieces written in order) and PlacedWrites.cpp (each thread writing its own
// pieces at their offsets).

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ParallelExport.h"

// The team's threads and the shared state of the data file being written.
// Pieces are taken in order by whichever thread is free, at most slotCount_
// ahead of the first one not yet handed on, so memory stays bounded whatever
// the file's length. A data file's run opens (Open) and closes (Close) around
// its pieces; between runs the threads wait, each having let go of the
// formatter it made for the run before.
//
// The lines reach the file in one of two ways:
// - in order (WriteAll): the calling thread writes every piece, in order,
//   formatting pieces itself while the next one is not ready. For an output
//   whose bytes can only go in order (standard output, a pipe), and for one
//   thread.
// - placed (WritePlaced): each thread writes the pieces it formats, at their
//   offsets, while their lines are still in its cache; a piece's offset is
//   known once the pieces before it are formatted. One thread writes at a
//   time; the others format on meanwhile. The calling thread takes the
//   written pieces in order for the progress, a Cancel and the failures, and
//   in the end cuts the file after the last line a single thread would have
//   written.
class ExportTeam::Crew {
 public:
  explicit Crew(int32_t threads) : threads_(std::clamp(threads, 1, kMaxExportThreads)) {}
  ~Crew();
  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;

  int32_t Threads() const { return threads_; }

  ListEnding Run(const PieceSource& source, const CsvPieceFormatterMaker& makeFormatter,
                 TextFile& csv, ProgressWindow& progress, int32_t fileCount, int32_t fileIndex,
                 int32_t threads);

 private:
  // A progress point inside a piece: the lines of the samples from `sample`
  // on begin at byte `at` of the piece's text.
  struct Mark {
    int64_t sample;
    std::size_t at;
  };

  // One piece in flight. Its buffers keep their room from one use to the
  // next, and from one data file to the next.
  struct Piece {
    std::string ownText;          // its text when written in order
    std::string* text = nullptr;  // the lines are its first `length` characters
    std::size_t length = 0;
    std::vector<Mark> marks;
    std::exception_ptr failure;  // the lines then are those before it
    bool ready = false;          // formatted, not yet handed on
    // Placed writes:
    bool placed = false;   // its offset in the file is known
    bool written = false;  // its write is over (or it was given up)
    int64_t offset = 0;
    std::size_t landed = 0;  // the bytes of its lines that reached the file
    std::exception_ptr writeFailure;
  };

  // A thread's own buffers, kept from piece to piece: the records it reads,
  // and with placed writes the texts of its pieces, which no other thread
  // touches, so that their lines stay in its core's cache from formatting to
  // writing.
  struct Desk {
    std::vector<std::byte> records;
    std::vector<std::unique_ptr<std::string>> texts;
    std::vector<std::string*> spare;

    std::string* TakeText() {
      if (spare.empty()) {
        spare.reserve(texts.size() + 1);  // so that handing a text back never allocates
        texts.push_back(std::make_unique<std::string>());
        return texts.back().get();
      }
      std::string* text = spare.back();
      spare.pop_back();
      return text;
    }
    // A piece's text, once the piece is written or given up.
    void HandBack(Piece& piece) {
      if (piece.text != &piece.ownText) spare.push_back(piece.text);
      piece.text = &piece.ownText;
    }
  };

  // Placed writes: a thread formats no further piece while it holds this
  // many that are not written yet; and the slots per thread. A slot then
  // holds no lines (they are in its thread's desk), only a piece's progress
  // points and the outcome of its write: more of them let the others go on
  // while the calling thread, which hands the slots back, formats a piece.
  static constexpr std::size_t kMostUnwritten = 2;
  static constexpr std::size_t kPlacedSlots = 8;

  void Open(const PieceSource& source, const CsvPieceFormatterMaker& makeFormatter, int32_t threads,
            TextFile& csv);
  void Close();
  void Work(int64_t id);
  void Format(int64_t index, std::unique_ptr<CsvPieceFormatter>& formatter, Desk& desk);

  // Shows the progress at a mark of a piece; true when the user cancelled there.
  bool CancelledAt(const Mark& mark, ProgressWindow& progress, int32_t fileCount,
                   int32_t fileIndex) const;

  // In order.
  ListEnding WriteAll(TextFile& csv, ProgressWindow& progress, int32_t fileCount,
                      int32_t fileIndex);
  ListEnding Write(const Piece& piece, TextFile& csv, ProgressWindow& progress, int32_t fileCount,
                   int32_t fileIndex);

  // Placed (PlacedWrites.cpp).
  ListEnding WritePlaced(ProgressWindow& progress, int32_t fileCount, int32_t fileIndex);
  ListEnding TakeWritten(const Piece& piece, ProgressWindow& progress, int32_t fileCount,
                         int32_t fileIndex);
  bool MustSettle(const std::vector<int64_t>& mine) const;
  void Formatted(int64_t index, std::vector<int64_t>& mine);
  void Chain();
  void Drop(std::vector<int64_t>& mine, bool all, Desk& desk);
  bool WriteMine(std::vector<int64_t>& mine, std::unique_lock<std::mutex>& lock, Desk& desk);

  Piece& Slot(int64_t index) { return pieces_[static_cast<std::size_t>(index) % slotCount_]; }
  const Piece& Slot(int64_t index) const {
    return pieces_[static_cast<std::size_t>(index) % slotCount_];
  }
  // Called with the lock held.
  bool CanClaim() const {
    return nextClaim_ < pieceCount_ && nextClaim_ < nextWrite_ + static_cast<int64_t>(slotCount_) &&
           !closing_.load(std::memory_order_relaxed);
  }
  // With placed writes, for a thread holding the pieces `mine` not yet written.
  bool CanClaim(const std::vector<int64_t>& mine) const {
    return mine.size() < kMostUnwritten && CanClaim();
  }
  static void Reset(Piece& piece) {
    piece.ready = false;
    piece.placed = false;
    piece.written = false;
    piece.writeFailure = nullptr;
  }
  void Wake() {
    workToDo_.notify_all();
    writerWake_.notify_all();
  }

  const int32_t threads_;
  Desk callerDesk_;            // the calling thread's
  std::vector<Piece> pieces_;  // the first slotCount_ are the run's slots
  std::mutex mutex_;
  std::condition_variable workToDo_;    // a piece can be taken, a run ended, or stop
  std::condition_variable writerWake_;  // a piece became ready, or a formatter was let go
  std::vector<std::thread> workers_;
  bool stop_ = false;
  // The run; set by Open while the threads wait.
  PieceSource source_;
  const CsvPieceFormatterMaker* makeFormatter_ = nullptr;
  int64_t pieceCount_ = 0;
  std::size_t slotCount_ = 1;
  int64_t helpers_ = 0;  // the team's threads that take part in it
  bool open_ = false;    // pieces may be taken
  std::atomic<bool> closing_{false};
  int64_t nextClaim_ = 0;   // the next piece nobody has taken
  int64_t nextWrite_ = 0;   // the first piece not handed on (written in order, or taken)
  int32_t formatting_ = 0;  // pieces the team's threads took and did not hand on yet
  int32_t holding_ = 0;     // the team's threads holding a formatter of the run
  // Placed writes (placed_): the pieces before chainNext_ have their offsets,
  // and chainNext_'s goes at chainEnd_; the lines taken end at cut_; the
  // writes reached reach_.
  bool placed_ = false;
  bool writing_ = false;  // a thread is writing pieces
  TextFile* csv_ = nullptr;
  int64_t chainNext_ = 0;
  int64_t chainEnd_ = 0;
  int64_t cut_ = 0;
  int64_t reach_ = 0;
};
