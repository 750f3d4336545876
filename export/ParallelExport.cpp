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

// One piece in flight. Its buffers keep their room from one use to the next.
struct Piece {
  std::vector<std::byte> records;
  std::string text;
  std::vector<Mark> marks;
  std::exception_ptr failure;  // text then holds the lines before it
  bool ready = false;          // formatted, not yet written
};

// The shared state of one WritePieces call. Pieces are taken in order by
// whichever thread is free, at most slots_.size() ahead of the one being
// written, so memory stays bounded whatever the file's length; the writer
// hands a slot back once its piece is in the CSV file.
class PieceRun {
 public:
  PieceRun(const PieceSource& source, const CsvPieceFormatterMaker& makeFormatter, int32_t threads)
      : source_(source),
        makeFormatter_(makeFormatter),
        pieceCount_((source.count - source.first + kPieceSamples) / kPieceSamples) {
    const int64_t helpers = std::min<int64_t>(threads - 1, pieceCount_ - 1);
    // Two pieces per thread keep every thread busy while the writer writes.
    slots_.resize(static_cast<std::size_t>(helpers > 0 ? 2 * (helpers + 1) : 1));
    for (int64_t i = 0; i < helpers; ++i) {
      try {
        workers_.emplace_back([this] { Work(); });
      } catch (const std::system_error&) {
        break;  // fewer threads: the writer formats what they would have
      }
    }
  }
  ~PieceRun() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    workToDo_.notify_all();
    for (std::thread& t : workers_) t.join();
  }
  PieceRun(const PieceRun&) = delete;
  PieceRun& operator=(const PieceRun&) = delete;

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
            pieceDone_.wait(lock);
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
      workToDo_.notify_one();
    }
    return ListEnding::Completed;
  }

 private:
  Piece& Slot(int64_t index) { return slots_[static_cast<std::size_t>(index) % slots_.size()]; }
  // Called with the lock held.
  bool CanClaim() const {
    return nextClaim_ < pieceCount_ &&
           nextClaim_ < nextWrite_ + static_cast<int64_t>(slots_.size());
  }

  void Work() {
    std::unique_ptr<CsvPieceFormatter> formatter;
    std::unique_lock lock(mutex_);
    for (;;) {
      workToDo_.wait(lock, [this] { return stop_ || CanClaim(); });
      if (stop_) return;
      const int64_t index = nextClaim_++;
      lock.unlock();
      Format(index, formatter);
      lock.lock();
      Slot(index).ready = true;
      pieceDone_.notify_one();
    }
  }

  // Reads and formats piece `index` into its slot; a failure is kept in the
  // piece for the writer to raise when it comes to it.
  void Format(int64_t index, std::unique_ptr<CsvPieceFormatter>& formatter) {
    Piece& piece = Slot(index);
    piece.marks.clear();
    piece.failure = nullptr;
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
      if (!formatter) formatter = makeFormatter_();
      formatter->Begin(piece.text);
      begun = true;
      for (int64_t at = first; at <= last; at = NextMark(at)) {
        // Stopped: the piece will not be written, so it need not be whole.
        if (stop_.load(std::memory_order_relaxed)) break;
        if (at % kPieceProgressStep == 0) piece.marks.push_back({at, formatter->Size()});
        const int64_t end = std::min(last, NextMark(at) - 1);
        formatter->Format(piece.records.data() + static_cast<std::size_t>(at - first) * size, at,
                          end);
      }
      formatter->End();
    } catch (...) {
      piece.failure = std::current_exception();
      if (begun) {
        formatter->End();
      } else {
        piece.text.clear();  // it still holds an earlier piece's lines
      }
    }
  }
  static int64_t NextMark(int64_t n) { return (n / kPieceProgressStep + 1) * kPieceProgressStep; }

  // Writes a formatted piece, updating the progress at its marks first: the
  // lines of a piece go out in one write, after the updates that fall inside
  // it, as a single thread's large output pieces do.
  ListEnding Write(const Piece& piece, TextFile& csv, ProgressWindow& progress, int32_t fileCount,
                   int32_t fileIndex) {
    for (const Mark& mark : piece.marks) {
      int32_t cancel = 0;
      progress.Update(
          ProgressPercent(static_cast<int32_t>(mark.sample), static_cast<int32_t>(source_.first),
                          static_cast<int32_t>(source_.count), fileCount, fileIndex),
          cancel);
      if (cancel == 2) {
        csv.Write(std::string_view(piece.text).substr(0, mark.at));
        progress.Hide();
        return ListEnding::Cancelled;
      }
    }
    if (piece.failure) {
      try {
        csv.Write(piece.text);
      } catch (...) {
        // The failure that ends the export is the piece's; a second one adds nothing.
      }
      std::rethrow_exception(piece.failure);
    }
    csv.Write(piece.text);
    return ListEnding::Completed;
  }

  const PieceSource source_;
  const CsvPieceFormatterMaker& makeFormatter_;
  const int64_t pieceCount_;
  std::vector<Piece> slots_;
  std::mutex mutex_;
  std::condition_variable workToDo_;   // a piece can be taken, or stop
  std::condition_variable pieceDone_;  // a piece became ready
  int64_t nextClaim_ = 0;              // the next piece nobody has taken
  int64_t nextWrite_ = 0;              // the piece being written
  std::atomic<bool> stop_{false};
  std::vector<std::thread> workers_;
};

}  // namespace

int32_t AvailableExportThreads() { return std::min(AvailableCores(), kMaxExportThreads); }

int32_t DefaultExportThreads(RecordKind kind) {
  return kind == RecordKind::Periodic2 ? 1 : AvailableExportThreads();
}

ListEnding WritePieces(const PieceSource& source, const CsvPieceFormatterMaker& makeFormatter,
                       TextFile& csv, ProgressWindow& progress, int32_t fileCount,
                       int32_t fileIndex, int32_t threads) {
  if (source.count < source.first) return ListEnding::Completed;
  if (source.first < 1) RaiseError(kErrSubscript);
  if (!source.file || source.recordSize <= 0) RaiseError(kErrInvalidCall);
  PieceRun run(source, makeFormatter, std::clamp(threads, 1, kMaxExportThreads));
  return run.WriteAll(csv, progress, fileCount, fileIndex);
}
