// Building the summary of a data file: its records read in pieces by a few
// threads, each leaf reduced from its stored values (LeafReduction), and the
// levels above the leaves.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>

#include "DataFileEnvelope.h"
#include "LeafReduction.h"
#include "PeriodicRuns.h"
#include "ThreadTools.h"

namespace {

constexpr int64_t kNoTicksLow = std::numeric_limits<int64_t>::max();
constexpr int64_t kNoTicksHigh = std::numeric_limits<int64_t>::min();
// A thread reads and reduces pieces of about this size, which stay in its
// core's cache between the read and the reduction.
constexpr int64_t kPieceBytes = int64_t{256} << 10;
constexpr int64_t kMaxThreads = 8;

}  // namespace

// Periodic times run one way through a leaf of m samples (tick of sample j:
// t0 + j * step), and its uninitialized samples (numbered above the limit)
// are its tail from sample k on: the ends decide. a and b: the first and last
// valid sample, whose values are va and vb.
void DataFileEnvelope::PeriodicTimes(int64_t t0, int64_t step, int64_t m, int64_t k,
                                     BucketStats& stats, int64_t a, int64_t b, double va, double vb,
                                     int64_t& tMin, int64_t& tMax, TickSpan& uninitialized) {
  const auto tick = [t0, step](int64_t j) { return t0 + j * step; };
  if (k > 0) {
    tMin = std::min(tick(0), tick(k - 1));
    tMax = std::max(tick(0), tick(k - 1));
  }
  if (k < m) uninitialized.Take(std::min(tick(k), tick(m - 1)), std::max(tick(k), tick(m - 1)));
  if (stats.Valid == 0) return;
  // Falling times (a negative period) make the last valid sample the earliest.
  if (tick(a) > tick(b)) {
    std::swap(a, b);
    std::swap(va, vb);
  }
  stats.FirstTicks = tick(a);
  stats.FirstValue = va;
  stats.LastTicks = tick(b);
  stats.LastValue = vb;
}

// Periodic times step by one period from sample to sample: the decoder gives
// the first and last time of a piece's records (raising for one outside 64
// bits), and those between follow.
void DataFileEnvelope::PeriodicEnds(const std::byte* records, int64_t first, int64_t m, int64_t& t0,
                                    int64_t& step) const {
  int64_t ends[2] = {0, 0};
  decoder_.Decode(records, first, 1, &ends[0], nullptr, nullptr, nullptr);
  decoder_.Decode(records, first + m - 1, 1, &ends[1], nullptr, nullptr, nullptr);
  t0 = ends[0];
  step = m > 1 ? (ends[1] - ends[0]) / (m - 1) : 0;
}

// A 2-byte leaf from its stored values (ReduceTwoByteValues), the scaling
// applied to the leaf's least, greatest and summed raw value
// (ScaledTwoByteStats): no sample is decoded. t0 is the tick of its first
// record, step the period's.
DataFileEnvelope::Node DataFileEnvelope::SummariseTwoByteLeaf(const std::byte* records,
                                                              int64_t first, int64_t m, int64_t t0,
                                                              int64_t step,
                                                              TickSpan& uninitialized) const {
  const int64_t k = std::clamp<int64_t>(decoder_.Limit() - first + 1, 0, m);
  const RawLeafStats raw = ReduceTwoByteValues(records, k);
  BucketStats stats = ScaledTwoByteStats(decoder_, raw, k);
  double va = 0, vb = 0;
  if (raw.valid > 0) {
    int16_t stored[2];
    std::memcpy(&stored[0], records + 2 * raw.firstValid, 2);
    std::memcpy(&stored[1], records + 2 * raw.lastValid, 2);
    va = decoder_.ValueOfRaw(stored[0]);
    vb = decoder_.ValueOfRaw(stored[1]);
  }
  int64_t tMin = kNoTicksLow, tMax = kNoTicksHigh;
  PeriodicTimes(t0, step, m, k, stats, raw.firstValid, raw.lastValid, va, vb, tMin, tMax,
                uninitialized);
  return Compact(stats, tMin, tMax);
}

// The node of a leaf of m records whose first k are samples (the rest
// uninitialized), from what ReduceStoredLeaves made of those k; of periodic
// records, t0 is the tick of its first record and step the period's.
DataFileEnvelope::Node DataFileEnvelope::StoredLeafNode(const StoredLeafStats& r, int64_t m,
                                                        int64_t k, int64_t t0, int64_t step,
                                                        TickSpan& uninitialized) const {
  BucketStats stats;
  stats.Samples = k;
  stats.Valid = r.valid;
  stats.NA = r.na;
  stats.Gated = r.gated;
  stats.NonFinite = r.nonFinite;
  if (r.valid > 0) {
    stats.Min = r.least;
    stats.Max = r.greatest;
    stats.Sum = r.sum;
  }
  int64_t tMin = kNoTicksLow, tMax = kNoTicksHigh;
  if (IsEventKind(decoder_.Kind())) {
    if (k > 0) {
      tMin = r.tMin;
      tMax = r.tMax;
    }
    if (r.valid > 0) {
      stats.FirstTicks = r.firstTicks;
      stats.FirstValue = r.firstValue;
      stats.LastTicks = r.lastTicks;
      stats.LastValue = r.lastValue;
    }
    return Compact(stats, tMin, tMax);
  }
  PeriodicTimes(t0, step, m, k, stats, r.firstAt, r.lastAt, r.firstValue, r.lastValue, tMin, tMax,
                uninitialized);
  return Compact(stats, tMin, tMax);
}

// The leaves of one piece of inPiece records from sample `first` on. The
// samples that are not uninitialized come first in a file, so the leaves
// whole and wholly initialized lead, and are reduced together; the others
// (the last leaf of the file, the one the limit cuts) one by one.
void DataFileEnvelope::SummarisePiece(const std::byte* records, int64_t first, int64_t inPiece,
                                      Node* nodes, StoredLeafStats* scratch,
                                      TickSpan& uninitialized) const {
  const int64_t size = decoder_.RecordSize();
  const int64_t leaves = (inPiece + leafSize_ - 1) / leafSize_;
  // From the stored 2-byte values only where every 16-bit value scales to a
  // finite one, and other stored values to other values (TwoByteRunsScaled);
  // otherwise the values that are not finite, or zeros of both signs, must
  // be told apart sample by sample.
  const bool twoByteRaw = TwoByteRunsScaled(decoder_);
  // Periodic times: those of the piece's ends, and a leaf's from them.
  int64_t t0 = 0, step = 0;
  if (!IsEventKind(decoder_.Kind())) PeriodicEnds(records, first, inPiece, t0, step);
  if (twoByteRaw) {
    for (int64_t i = 0; i < leaves; ++i) {
      const int64_t done = i * leafSize_;
      nodes[i] = SummariseTwoByteLeaf(records + done * size, first + done,
                                      std::min(leafSize_, inPiece - done), t0 + done * step, step,
                                      uninitialized);
    }
    return;
  }
  const int64_t initialized = std::clamp<int64_t>(decoder_.Limit() - first + 1, 0, inPiece);
  const int64_t whole = initialized / leafSize_;
  ReduceStoredLeaves(decoder_, records, leafSize_, whole, scratch);
  for (int64_t i = 0; i < leaves; ++i) {
    const int64_t done = i * leafSize_;
    const int64_t m = std::min(leafSize_, inPiece - done);
    const int64_t k = std::clamp<int64_t>(initialized - done, 0, m);
    if (i >= whole) {
      scratch[i] = StoredLeafStats{};
      ReduceStoredLeaves(decoder_, records + done * size, k, 1, scratch + i);
    }
    nodes[i] = StoredLeafNode(scratch[i], m, k, t0 + done * step, step, uninitialized);
  }
}

// The pieces are independent: each thread takes the next piece not yet taken,
// reads it and writes its leaves' nodes to their places. Only the calling
// thread tells progress (after each of its pieces, the caller taking the first
// one before the others start); a cancel or an error stops every thread
// before its next piece, and of several errors the one of the earliest piece
// is raised, as reading the pieces in order would raise it.
bool DataFileEnvelope::Build(const std::function<bool(int64_t)>& progress) {
  levels_.clear();
  uninitialized_.reset();
  const int64_t size = decoder_.RecordSize();
  const int64_t leaves = (count_ + leafSize_ - 1) / leafSize_;
  // Whole groups of kFanOut * kFanOut leaves to a piece, so that the nodes of
  // the two levels above a piece's leaves are made from its leaves alone, by
  // the thread that made them (and a multiple of the four leaves
  // ReduceStoredLeaves takes at a time).
  constexpr int64_t kGroup = int64_t{kFanOut} * kFanOut;
  const int64_t leavesPerPiece =
      std::max<int64_t>(kGroup, kPieceBytes / (leafSize_ * size) / kGroup * kGroup);
  const int64_t pieces = (leaves + leavesPerPiece - 1) / leavesPerPiece;
  // The leaves and the (up to) two levels above them, written piece by piece.
  std::vector<Level> made;
  made.emplace_back(static_cast<std::size_t>(leaves));
  while (made.size() < 3 && made.back().size() > 1) {
    made.emplace_back((made.back().size() + kFanOut - 1) / kFanOut);
  }
  const std::unique_ptr<BinaryFile> file = leaves > 0 ? Reopen() : nullptr;
  const int64_t threads =
      std::clamp<int64_t>(pieces, 1, std::min<int64_t>(AvailableCores(), kMaxThreads));

  struct Failure {
    int64_t piece = std::numeric_limits<int64_t>::max();
    std::exception_ptr error;
  };
  std::vector<Failure> failures(static_cast<std::size_t>(threads));
  std::vector<TickSpan> spans(static_cast<std::size_t>(threads));
  std::atomic<int64_t> next{0}, samplesDone{0};
  std::atomic<bool> stop{false};
  bool cancelled = false;
  // A piece holds at most this many leaves: a small file's buffers take
  // its own size, not a whole piece's.
  const int64_t pieceLeaves = std::min(leaves, leavesPerPiece);
  const std::size_t bufferBytes = static_cast<std::size_t>(pieceLeaves * leafSize_ * size);
  // One piece; false when there is none left or the work stops.
  const auto takePiece = [&](int64_t t, std::vector<std::byte>& buffer,
                             std::vector<StoredLeafStats>& scratch) {
    if (stop.load(std::memory_order_relaxed)) return false;
    const int64_t p = next.fetch_add(1);
    if (p >= pieces) return false;
    try {
      const int64_t firstLeaf = p * leavesPerPiece;
      const int64_t first = firstLeaf * leafSize_ + 1;
      const int64_t inPiece = std::min(leavesPerPiece * leafSize_, count_ - first + 1);
      file->ReadAt(decoder_.RecordPosition(first), buffer.data(),
                   static_cast<std::size_t>(inPiece * size));
      SummarisePiece(buffer.data(), first, inPiece, made[0].data() + firstLeaf, scratch.data(),
                     spans[static_cast<std::size_t>(t)]);
      auto from = static_cast<std::size_t>(firstLeaf);
      auto to = static_cast<std::size_t>(std::min(leaves, firstLeaf + leavesPerPiece));
      for (std::size_t l = 1; l < made.size(); ++l) {
        from /= kFanOut;
        to = (to + kFanOut - 1) / kFanOut;
        MakeParents(made[l - 1], from, to, made[l]);
      }
      const int64_t done = samplesDone.fetch_add(inPiece) + inPiece;
      if (t == 0 && !progress(done)) {
        cancelled = true;
        stop = true;
        return false;
      }
    } catch (...) {
      failures[static_cast<std::size_t>(t)] = {p, std::current_exception()};
      stop = true;
      return false;
    }
    return true;
  };
  const auto work = [&](int32_t t) {
    std::vector<std::byte> buffer(bufferBytes);
    std::vector<StoredLeafStats> scratch(static_cast<std::size_t>(pieceLeaves));
    while (takePiece(t, buffer, scratch)) {
    }
  };
  if (pieces > 0) {
    std::vector<std::byte> buffer(bufferBytes);
    std::vector<StoredLeafStats> scratch(static_cast<std::size_t>(pieceLeaves));
    if (takePiece(0, buffer, scratch)) {
      RunBesideHelpers(static_cast<int32_t>(threads), work, [&] {
        while (takePiece(0, buffer, scratch)) {
        }
      });
    }
  }
  const auto failed =
      std::min_element(failures.begin(), failures.end(),
                       [](const Failure& a, const Failure& b) { return a.piece < b.piece; });
  if (failed != failures.end() && failed->error) std::rethrow_exception(failed->error);
  if (cancelled || (pieces > 0 && !progress(count_))) return false;

  TickSpan uninitialized;
  for (const TickSpan& span : spans) uninitialized.Take(span.lo, span.hi);
  if (uninitialized.lo <= uninitialized.hi)
    uninitialized_ = std::pair{uninitialized.lo, uninitialized.hi};
  if (made[0].empty()) made[0].push_back(Compact(BucketStats{}, kNoTicksLow, kNoTicksHigh));
  levels_ = std::move(made);
  BuildLevels();
  return true;
}

// The node above children[0], ..., children[n - 1] (in file order): what
// adding their statistics one after the other (BucketStats::Add) gives, made
// from the nodes themselves.
DataFileEnvelope::Node DataFileEnvelope::Parent(const Node* children, std::size_t n) {
  Node out = Compact(BucketStats{}, kNoTicksLow, kNoTicksHigh);
  for (std::size_t c = 0; c < n; ++c) {
    const Node& child = children[c];
    if (child.Samples != 0) {
      out.TMin = std::min(out.TMin, child.TMin);
      out.TMax = std::max(out.TMax, child.TMax);
    }
    AddLaterStretch(out, child);
  }
  return out;
}

// above[from], ..., above[to - 1], each from its kFanOut nodes of below (fewer at the end).
void DataFileEnvelope::MakeParents(const Level& below, std::size_t from, std::size_t to,
                                   Level& above) {
  for (std::size_t i = from; i < to; ++i) {
    const std::size_t first = i * kFanOut;
    above[i] = Parent(below.data() + first, std::min<std::size_t>(kFanOut, below.size() - first));
  }
}

void DataFileEnvelope::BuildLevels() {
  while (levels_.back().size() > 1) {
    const Level& below = levels_.back();
    Level above((below.size() + kFanOut - 1) / kFanOut);
    MakeParents(below, 0, above.size(), above);
    levels_.push_back(std::move(above));
  }
}
