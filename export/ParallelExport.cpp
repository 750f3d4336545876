#include "ParallelExport.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "ThreadTools.h"
#include "TrendError.h"

namespace {

// A progress point inside a piece: the lines of the samples from `sample` on
// begin at byte `at` of the piece's text.
struct Mark {
  int64_t sample;
  std::size_t at;
};

// One piece in flight. Its buffers keep their room from one use to the next,
// and from one data file to the next.
struct Piece {
  std::vector<std::byte> records;
  std::string text;  // the lines are its first `length` characters
  std::size_t length = 0;
  std::vector<Mark> marks;
  std::exception_ptr failure;  // the lines then are those before it
  bool ready = false;          // formatted, not yet written
};

int64_t NextMark(int64_t n) { return (n / kPieceProgressStep + 1) * kPieceProgressStep; }

}  // namespace

// The team's threads and the shared state of the data file being written.
// Pieces are taken in order by whichever thread is free, at most
// slotCount_ ahead of the one being written, so memory stays bounded
// whatever the file's length; the writer hands a slot back once its piece is
// in the CSV file. A data file's run opens (Open) and closes (Close) around
// its pieces; between runs the threads wait, each having let go of the
// formatter it made for the run before.
class ExportTeam::Crew {
 public:
  explicit Crew(int32_t threads) : threads_(std::clamp(threads, 1, kMaxExportThreads)) {}
  ~Crew() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    workToDo_.notify_all();
    for (std::thread& t : workers_) t.join();
  }
  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;

  int32_t Threads() const { return threads_; }

  ListEnding Run(const PieceSource& source, const CsvPieceFormatterMaker& makeFormatter,
                 TextFile& csv, ProgressWindow& progress, int32_t fileCount, int32_t fileIndex,
                 int32_t threads) {
    Open(source, makeFormatter, std::clamp(threads, 1, threads_));
    struct Closing {
      Crew& crew;
      ~Closing() { crew.Close(); }
    } closing{*this};
    return WriteAll(csv, progress, fileCount, fileIndex);
  }

 private:
  void Open(const PieceSource& source, const CsvPieceFormatterMaker& makeFormatter,
            int32_t threads) {
    const int64_t pieceCount = (source.count - source.first + kPieceSamples) / kPieceSamples;
    const int64_t wanted = std::min<int64_t>(threads - 1, pieceCount - 1);
    while (static_cast<int64_t>(workers_.size()) < wanted) {
      try {
        const auto id = static_cast<int64_t>(workers_.size());
        workers_.emplace_back([this, id] { Work(id); });
      } catch (const std::system_error&) {
        break;  // fewer threads: the writer formats what they would have
      }
    }
    const int64_t helpers = std::min(wanted, static_cast<int64_t>(workers_.size()));
    // Two pieces per thread keep every thread busy while the writer writes.
    const auto slots = static_cast<std::size_t>(helpers > 0 ? 2 * (helpers + 1) : 1);
    if (pieces_.size() < slots) pieces_.resize(slots);
    std::lock_guard lock(mutex_);
    source_ = source;
    makeFormatter_ = &makeFormatter;
    pieceCount_ = pieceCount;
    slotCount_ = slots;
    nextClaim_ = 0;
    nextWrite_ = 0;
    closing_.store(false, std::memory_order_relaxed);
    helpers_ = helpers;
    open_ = true;
    // The threads wait since the run before: without a wake-up each would
    // start only when the writer hands back a slot, one per piece written.
    if (helpers > 0) workToDo_.notify_all();
  }

  // Ends the run: a piece still being formatted (after a Cancel or a
  // failure) is given up, and every thread lets go of its formatter.
  void Close() {
    std::unique_lock lock(mutex_);
    open_ = false;
    closing_.store(true, std::memory_order_relaxed);
    workToDo_.notify_all();
    writerWake_.wait(lock, [this] { return formatting_ == 0 && holding_ == 0; });
    for (std::size_t i = 0; i < slotCount_; ++i) pieces_[i].ready = false;
    makeFormatter_ = nullptr;
  }

  ListEnding WriteAll(TextFile& csv, ProgressWindow& progress, int32_t fileCount,
                      int32_t fileIndex) {
    std::unique_ptr<CsvPieceFormatter> own;
    for (int64_t i = 0; i < pieceCount_; ++i) {
      Piece& piece = Slot(i);
      {
        std::unique_lock lock(mutex_);
        while (!piece.ready) {
          // Rather than wait, format a piece that nobody has taken yet.
          if (CanClaim()) {
            const int64_t index = nextClaim_++;
            lock.unlock();
            Format(index, own);
            lock.lock();
            Slot(index).ready = true;
          } else {
            writerWake_.wait(lock);
          }
        }
      }
      if (Write(piece, csv, progress, fileCount, fileIndex) == ListEnding::Cancelled) {
        return ListEnding::Cancelled;
      }
      {
        std::lock_guard lock(mutex_);
        piece.ready = false;
        ++nextWrite_;
      }
      // A thread of the team with no part in this run could take a lone wake-up.
      if (helpers_ == static_cast<int64_t>(workers_.size())) {
        workToDo_.notify_one();
      } else if (helpers_ > 0) {
        workToDo_.notify_all();
      }
    }
    return ListEnding::Completed;
  }

  Piece& Slot(int64_t index) { return pieces_[static_cast<std::size_t>(index) % slotCount_]; }
  // Called with the lock held.
  bool CanClaim() const {
    return nextClaim_ < pieceCount_ && nextClaim_ < nextWrite_ + static_cast<int64_t>(slotCount_);
  }

  // Thread `id` of the team: takes pieces of the runs in which it has a part
  // (id < helpers_), with one formatter per run.
  void Work(int64_t id) {
    std::unique_ptr<CsvPieceFormatter> formatter;
    std::unique_lock lock(mutex_);
    for (;;) {
      workToDo_.wait(lock, [&] {
        return stop_ || (formatter && !open_) || (open_ && id < helpers_ && CanClaim());
      });
      if (formatter && !open_) {
        // The run ended: its formatter goes before what it refers to does.
        lock.unlock();
        formatter.reset();
        lock.lock();
        --holding_;
        writerWake_.notify_all();
        continue;
      }
      if (stop_) return;
      const int64_t index = nextClaim_++;
      ++formatting_;
      const bool had = formatter != nullptr;
      lock.unlock();
      Format(index, formatter);
      lock.lock();
      if (!had && formatter) ++holding_;
      --formatting_;
      Slot(index).ready = true;
      writerWake_.notify_all();
    }
  }

  // Reads and formats piece `index` into its slot; a failure is kept in the
  // piece for the writer to raise when it comes to it.
  void Format(int64_t index, std::unique_ptr<CsvPieceFormatter>& formatter) {
    Piece& piece = Slot(index);
    piece.marks.clear();
    piece.failure = nullptr;
    piece.length = 0;
    const int64_t first = source_.first + index * kPieceSamples;
    const int64_t last = std::min(source_.count, first + kPieceSamples - 1);
    bool begun = false;
    try {
      if (PieceFaults::failAllocationAtSample >= first &&
          PieceFaults::failAllocationAtSample <= last) {
        throw std::bad_alloc();
      }
      const auto size = static_cast<std::size_t>(source_.recordSize);
      piece.records.resize(static_cast<std::size_t>(last - first + 1) * size);
      source_.file->ReadAt(source_.recordsAt + (first - 1) * source_.recordSize,
                           piece.records.data(), piece.records.size());
      if (!formatter) formatter = (*makeFormatter_)();
      formatter->Begin(piece.text);
      begun = true;
      for (int64_t at = first; at <= last; at = NextMark(at)) {
        // Given up: the piece will not be written, so it need not be whole.
        if (closing_.load(std::memory_order_relaxed)) break;
        if (at % kPieceProgressStep == 0) piece.marks.push_back({at, formatter->Size()});
        const int64_t end = std::min(last, NextMark(at) - 1);
        formatter->Format(piece.records.data() + static_cast<std::size_t>(at - first) * size, at,
                          end);
      }
      piece.length = formatter->End();
    } catch (...) {
      piece.failure = std::current_exception();
      if (begun) piece.length = formatter->End();
    }
  }

  // Writes a formatted piece, updating the progress at its marks first: the
  // lines of a piece go out in one write, after the updates that fall inside
  // it, as a single thread's large output pieces do.
  ListEnding Write(const Piece& piece, TextFile& csv, ProgressWindow& progress, int32_t fileCount,
                   int32_t fileIndex) {
    const std::string_view lines = std::string_view(piece.text).substr(0, piece.length);
    for (const Mark& mark : piece.marks) {
      int32_t cancel = 0;
      progress.Update(
          ProgressPercent(static_cast<int32_t>(mark.sample), static_cast<int32_t>(source_.first),
                          static_cast<int32_t>(source_.count), fileCount, fileIndex),
          cancel);
      if (cancel == 2) {
        csv.Write(lines.substr(0, mark.at));
        progress.Hide();
        return ListEnding::Cancelled;
      }
    }
    if (piece.failure) {
      try {
        csv.Write(lines);
      } catch (...) {
        // The failure that ends the export is the piece's; a second one adds nothing.
      }
      std::rethrow_exception(piece.failure);
    }
    csv.Write(lines);
    return ListEnding::Completed;
  }

  const int32_t threads_;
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
  int64_t nextWrite_ = 0;   // the piece being written
  int32_t formatting_ = 0;  // pieces the team's threads are formatting
  int32_t holding_ = 0;     // the team's threads holding a formatter of the run
};

ExportTeam::ExportTeam(int32_t threads) : crew_(std::make_unique<Crew>(threads)) {}
ExportTeam::~ExportTeam() = default;

int32_t ExportTeam::Threads() const { return crew_->Threads(); }

ListEnding ExportTeam::Write(const PieceSource& source, const CsvPieceFormatterMaker& makeFormatter,
                             TextFile& csv, ProgressWindow& progress, int32_t fileCount,
                             int32_t fileIndex, int32_t threads) {
  if (source.count < source.first) return ListEnding::Completed;
  if (source.first < 1) RaiseError(kErrSubscript);
  if (!source.file || source.recordSize <= 0) RaiseError(kErrInvalidCall);
  return crew_->Run(source, makeFormatter, csv, progress, fileCount, fileIndex, threads);
}

int32_t AvailableExportThreads() { return std::min(AvailableCores(), kMaxExportThreads); }

int32_t DefaultExportThreads(RecordKind) {
  return std::min(AvailableExportThreads(), kDefaultExportThreads);
}

ListEnding WritePieces(const PieceSource& source, const CsvPieceFormatterMaker& makeFormatter,
                       TextFile& csv, ProgressWindow& progress, int32_t fileCount,
                       int32_t fileIndex, int32_t threads) {
  ExportTeam team(threads);
  return team.Write(source, makeFormatter, csv, progress, fileCount, fileIndex, threads);
}
