#include "ParallelExport.h"

#include <new>
#include <optional>
#include <system_error>

#include "ExportCrew.h"
#include "ThreadTools.h"
#include "TrendError.h"

namespace {

int64_t NextMark(int64_t n) { return (n / kPieceProgressStep + 1) * kPieceProgressStep; }

}  // namespace

ExportTeam::Crew::~Crew() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  workToDo_.notify_all();
  for (std::thread& t : workers_) t.join();
}

ListEnding ExportTeam::Crew::Run(const PieceSource& source,
                                 const CsvPieceFormatterMaker& makeFormatter, TextFile& csv,
                                 ProgressWindow& progress, int32_t fileCount, int32_t fileIndex,
                                 int32_t threads) {
  Open(source, makeFormatter, std::clamp(threads, 1, threads_), csv);
  ListEnding ending = ListEnding::Completed;
  try {
    ending = placed_ ? WritePlaced(progress, fileCount, fileIndex)
                     : WriteAll(csv, progress, fileCount, fileIndex);
  } catch (...) {
    Close();
    if (placed_) {
      try {
        csv.EndPlaced(cut_, true);
      } catch (...) {
        // The failure that ends the export is the one raised already.
      }
    }
    throw;
  }
  Close();
  if (placed_) csv.EndPlaced(cut_, reach_ > cut_);
  return ending;
}

void ExportTeam::Crew::Open(const PieceSource& source, const CsvPieceFormatterMaker& makeFormatter,
                            int32_t threads, TextFile& csv) {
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
  // With other threads, each writes the pieces it formats, while their
  // lines are still in its cache, where the file allows it.
  const std::optional<int64_t> placedAt =
      helpers > 0 ? csv.BeginPlaced() : std::optional<int64_t>();
  // In order, two pieces per thread keep every thread busy while the
  // writer writes. Placed, a piece's slot holds its lines no more (they are
  // in its thread's buffers, at most kMostUnwritten per thread), only its
  // progress points and the outcome of its write; more of them let the
  // others go on while the calling thread, which takes the written pieces
  // in order, formats a piece of its own.
  const auto slots = static_cast<std::size_t>(helpers == 0 ? 1
                                              : placedAt   ? kPlacedSlots * (helpers + 1)
                                                           : 2 * (helpers + 1));
  if (pieces_.size() < slots) pieces_.resize(slots);
  std::lock_guard lock(mutex_);
  placed_ = placedAt.has_value();
  csv_ = &csv;
  chainNext_ = 0;
  chainEnd_ = placedAt.value_or(0);
  cut_ = chainEnd_;
  reach_ = chainEnd_;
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
void ExportTeam::Crew::Close() {
  std::unique_lock lock(mutex_);
  open_ = false;
  closing_.store(true, std::memory_order_relaxed);
  workToDo_.notify_all();
  writerWake_.wait(lock, [this] { return formatting_ == 0 && holding_ == 0; });
  for (std::size_t i = 0; i < slotCount_; ++i) Reset(pieces_[i]);
  makeFormatter_ = nullptr;
}

ListEnding ExportTeam::Crew::WriteAll(TextFile& csv, ProgressWindow& progress, int32_t fileCount,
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
          Format(index, own, callerDesk_);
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

// Thread `id` of the team: takes pieces of the runs in which it has a part
// (id < helpers_), with one formatter per run. With placed writes it also
// writes the pieces it formatted (`mine`, in order).
void ExportTeam::Crew::Work(int64_t id) {
  std::unique_ptr<CsvPieceFormatter> formatter;
  std::vector<int64_t> mine;
  Desk desk;
  std::unique_lock lock(mutex_);
  for (;;) {
    workToDo_.wait(lock, [&] {
      return stop_ || (formatter && !open_) || (!mine.empty() && MustSettle(mine)) ||
             (open_ && id < helpers_ && CanClaim(mine));
    });
    if (!mine.empty() && MustSettle(mine)) {
      if (!open_ || closing_.load(std::memory_order_relaxed)) Drop(mine, !open_, desk);
      WriteMine(mine, lock, desk);
      continue;
    }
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
    Format(index, formatter, desk);
    lock.lock();
    if (!had && formatter) ++holding_;
    if (placed_) {
      Formatted(index, mine);
    } else {
      Slot(index).ready = true;
      --formatting_;
      writerWake_.notify_all();
    }
  }
}

// Reads and formats piece `index` into its slot; a failure is kept in the
// piece for the writer to raise when it comes to it.
void ExportTeam::Crew::Format(int64_t index, std::unique_ptr<CsvPieceFormatter>& formatter,
                              Desk& desk) {
  Piece& piece = Slot(index);
  piece.text = &piece.ownText;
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
    if (placed_) piece.text = desk.TakeText();
    std::vector<std::byte>& records = desk.records;
    records.resize(static_cast<std::size_t>(last - first + 1) * size);
    source_.file->ReadAt(source_.recordsAt + (first - 1) * source_.recordSize, records.data(),
                         records.size());
    if (!formatter) formatter = (*makeFormatter_)();
    formatter->Begin(*piece.text);
    begun = true;
    for (int64_t at = first; at <= last; at = NextMark(at)) {
      // Given up: the piece will not be written, so it need not be whole.
      if (closing_.load(std::memory_order_relaxed)) break;
      if (at % kPieceProgressStep == 0) piece.marks.push_back({at, formatter->Size()});
      const int64_t end = std::min(last, NextMark(at) - 1);
      formatter->Format(records.data() + static_cast<std::size_t>(at - first) * size, at, end);
    }
    piece.length = formatter->End();
  } catch (...) {
    piece.failure = std::current_exception();
    if (begun) piece.length = formatter->End();
  }
}

bool ExportTeam::Crew::CancelledAt(const Mark& mark, ProgressWindow& progress, int32_t fileCount,
                                   int32_t fileIndex) const {
  int32_t cancel = 0;
  progress.Update(
      ProgressPercent(static_cast<int32_t>(mark.sample), static_cast<int32_t>(source_.first),
                      static_cast<int32_t>(source_.count), fileCount, fileIndex),
      cancel);
  return cancel == 2;
}

// Writes a formatted piece, updating the progress at its marks first: the
// lines of a piece go out in one write, after the updates that fall inside
// it, as a single thread's large output pieces do.
ListEnding ExportTeam::Crew::Write(const Piece& piece, TextFile& csv, ProgressWindow& progress,
                                   int32_t fileCount, int32_t fileIndex) {
  const std::string_view lines = std::string_view(*piece.text).substr(0, piece.length);
  for (const Mark& mark : piece.marks) {
    if (CancelledAt(mark, progress, fileCount, fileIndex)) {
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
