// Placed writes of an export team: each thread writes the pieces it
// formats at their offsets (see ExportCrew.h).

#include "ExportCrew.h"

// Placed writes, the calling thread: formats and writes pieces as the
// team's threads do, and takes the pieces written, in order, to show the
// progress and to end the run at a Cancel or a failure, as WriteAll does.
// cut_ follows the end of the lines taken. Its own pieces not written when
// it returns lie after them, and are given up.
ListEnding ExportTeam::Crew::WritePlaced(ProgressWindow& progress, int32_t fileCount,
                                         int32_t fileIndex) {
  std::unique_ptr<CsvPieceFormatter> own;
  std::vector<int64_t> mine;
  std::unique_lock lock(mutex_);
  struct GiveUp {
    Crew& crew;
    std::vector<int64_t>& mine;
    std::unique_lock<std::mutex>& lock;
    ~GiveUp() {
      if (!lock.owns_lock()) lock.lock();
      crew.Drop(mine, true, crew.callerDesk_);
    }
  } giveUp{*this, mine, lock};
  for (int64_t i = 0; i < pieceCount_;) {
    Piece& piece = Slot(i);
    if (piece.written) {
      lock.unlock();
      if (TakeWritten(piece, progress, fileCount, fileIndex) == ListEnding::Cancelled) {
        return ListEnding::Cancelled;
      }
      lock.lock();
      Reset(piece);
      ++nextWrite_;
      ++i;
      workToDo_.notify_all();
    } else if (WriteMine(mine, lock, callerDesk_)) {
      continue;
    } else if (CanClaim(mine)) {
      const int64_t index = nextClaim_++;
      ++formatting_;
      lock.unlock();
      Format(index, own, callerDesk_);
      lock.lock();
      Formatted(index, mine);
    } else {
      writerWake_.wait(lock);
    }
  }
  return ListEnding::Completed;
}

// A piece written, in its turn: its progress points, then its failure.
ListEnding ExportTeam::Crew::TakeWritten(const Piece& piece, ProgressWindow& progress,
                                         int32_t fileCount, int32_t fileIndex) {
  for (const Mark& mark : piece.marks) {
    if (CancelledAt(mark, progress, fileCount, fileIndex)) {
      // As WriteAll: the lines before the mark are the file's, unless
      // writing them failed.
      if (piece.writeFailure && piece.landed < mark.at) {
        cut_ = piece.offset + static_cast<int64_t>(piece.landed);
        std::rethrow_exception(piece.writeFailure);
      }
      cut_ = piece.offset + static_cast<int64_t>(mark.at);
      progress.Hide();
      return ListEnding::Cancelled;
    }
  }
  cut_ = piece.offset + static_cast<int64_t>(piece.landed);
  if (piece.failure) std::rethrow_exception(piece.failure);
  if (piece.writeFailure) std::rethrow_exception(piece.writeFailure);
  return ListEnding::Completed;
}

// Placed writes, with the lock held: whether a thread holding the pieces
// `mine` has something to do about them: write the first ones, now placed,
// while nobody writes the file, or give up those that will not be written.
bool ExportTeam::Crew::MustSettle(const std::vector<int64_t>& mine) const {
  return !open_ || (!writing_ && Slot(mine.front()).placed) ||
         (closing_.load(std::memory_order_relaxed) && !Slot(mine.back()).placed);
}

// Placed writes, with the lock held: piece `index`, just formatted, joins
// the thread's pieces and gets its offset when the pieces before it have
// theirs.
void ExportTeam::Crew::Formatted(int64_t index, std::vector<int64_t>& mine) {
  Slot(index).ready = true;
  mine.push_back(index);
  Chain();
}

// With the lock held: the offsets of the pieces formatted in a row after
// the last one placed. A piece that failed ends its lines where it failed:
// none after it is placed, and the others stop.
void ExportTeam::Crew::Chain() {
  if (closing_.load(std::memory_order_relaxed)) return;
  bool moved = false;
  while (chainNext_ < nextClaim_) {
    Piece& next = Slot(chainNext_);
    if (!next.ready) break;
    next.offset = chainEnd_;
    next.placed = true;
    chainEnd_ += static_cast<int64_t>(next.length);
    ++chainNext_;
    moved = true;
    if (next.failure) {
      closing_.store(true, std::memory_order_relaxed);
      break;
    }
  }
  if (moved) Wake();
}

// With the lock held: gives up the thread's pieces that will not be
// written: all of them, or those not placed (after a failure, none after it
// is).
void ExportTeam::Crew::Drop(std::vector<int64_t>& mine, bool all, Desk& desk) {
  while (!mine.empty() && (all || !Slot(mine.back()).placed)) {
    desk.HandBack(Slot(mine.back()));
    Slot(mine.back()).written = true;
    mine.pop_back();
    --formatting_;
  }
  Wake();
}

// With the lock held: writes the first of the thread's pieces, those placed
// already, unless another thread is writing the file; the lock is let go
// meanwhile. One writer at a time: threads that wait for the file's lock in
// the kernel spin on it, and a thread that cannot write formats on instead.
bool ExportTeam::Crew::WriteMine(std::vector<int64_t>& mine, std::unique_lock<std::mutex>& lock,
                                 Desk& desk) {
  std::size_t count = 0;
  while (count < mine.size() && Slot(mine[count]).placed) ++count;
  if (writing_ || count == 0) return false;
  writing_ = true;
  lock.unlock();
  for (std::size_t i = 0; i < count; ++i) {
    Piece& piece = Slot(mine[i]);
    try {
      csv_->WriteAt(piece.offset, std::string_view(*piece.text).substr(0, piece.length),
                    piece.landed);
    } catch (...) {
      piece.writeFailure = std::current_exception();
    }
  }
  lock.lock();
  writing_ = false;
  for (std::size_t i = 0; i < count; ++i) {
    Piece& piece = Slot(mine[i]);
    reach_ = std::max(reach_, piece.offset + static_cast<int64_t>(piece.landed));
    desk.HandBack(piece);
    piece.written = true;
  }
  mine.erase(mine.begin(), mine.begin() + static_cast<std::ptrdiff_t>(count));
  formatting_ -= static_cast<int32_t>(count);
  Wake();
  return true;
}
