#include "DataFileEnvelope.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <thread>

#include "LeafReduction.h"
#include "ThreadTools.h"
#include "TrendError.h"

namespace {

constexpr int64_t kLeafBytes = 1024;
constexpr int64_t kMaxLeafSize = 512;  // of 2-byte records
constexpr int64_t kMinLeafSize = 64;
// Records are read in pieces of about this size.
constexpr int64_t kChunkBytes = int64_t{4} << 20;
constexpr int64_t kNoTicksLow = std::numeric_limits<int64_t>::max();
constexpr int64_t kNoTicksHigh = std::numeric_limits<int64_t>::min();
// Leaves a thread takes at least, and threads at most, for one chunk.
constexpr int64_t kLeavesPerThread = 256;
constexpr int64_t kMaxThreads = 8;

// Samples per leaf: a leaf covers at least 1 KiB of records, so that the summary
// (88-byte nodes, 8/7 of them per leaf) stays below 1/8 of the file.
int64_t LeafSizeFor(int32_t recordSize) {
  const auto perLeaf = static_cast<uint64_t>(kLeafBytes / recordSize);
  return std::clamp<int64_t>(static_cast<int64_t>(std::bit_ceil(perLeaf)), kMinLeafSize,
                             kMaxLeafSize);
}

// A sample of a leaf that is a value: status ok and a finite value.
bool IsValidAt(const SampleStatus* status, const double* value, int64_t j) {
  return status[j] == SampleStatus::Ok && std::isfinite(value[j]);
}

}  // namespace

struct DataFileEnvelope::LeafSamples {
  int64_t first = 0;  // sample number of element 0
  int64_t count = 0;
  int64_t ticks[kMaxLeafSize];
  double raw[kMaxLeafSize];
  double value[kMaxLeafSize];
  SampleStatus status[kMaxLeafSize];
  std::byte records[kMaxLeafSize * 16];
};

DataFileEnvelope::DataFileEnvelope(std::unique_ptr<BinaryFile> file,
                                   std::shared_ptr<const clsDataHeader> header)
    : path_(file->Path()),
      identity_(file->Identity()),
      header_(std::move(header)),
      decoder_(*header_) {
  file.reset();
  count_ = decoder_.SampleCount(header_->FileSize);
  leafSize_ = LeafSizeFor(decoder_.RecordSize());
}

DataFileEnvelope::Node DataFileEnvelope::Compact(const BucketStats& s, int64_t tMin, int64_t tMax) {
  return {tMin,
          tMax,
          s.Min,
          s.Max,
          s.Sum,
          s.FirstTicks,
          s.LastTicks,
          s.FirstValue,
          s.LastValue,
          static_cast<uint32_t>(s.Samples),
          static_cast<uint32_t>(s.Valid),
          static_cast<uint32_t>(s.NA),
          static_cast<uint32_t>(s.Gated),
          static_cast<uint32_t>(s.NonFinite)};
}

BucketStats DataFileEnvelope::Expand(const Node& n) {
  BucketStats s;
  s.Samples = n.Samples;
  s.Valid = n.Valid;
  s.NA = n.NA;
  s.Gated = n.Gated;
  s.NonFinite = n.NonFinite;
  s.Min = n.Min;
  s.Max = n.Max;
  s.Sum = n.Sum;
  s.FirstTicks = n.FirstTicks;
  s.LastTicks = n.LastTicks;
  s.FirstValue = n.FirstValue;
  s.LastValue = n.LastValue;
  return s;
}

std::unique_ptr<BinaryFile> DataFileEnvelope::Reopen() const {
  return std::make_unique<BinaryFile>(path_, identity_);
}

void DataFileEnvelope::ReadLeaf(const BinaryFile& file, int64_t leaf, LeafSamples& samples) const {
  const int64_t first = leaf * leafSize_ + 1;
  const int64_t count = std::min(leafSize_, count_ - first + 1);
  const int32_t size = decoder_.RecordSize();
  file.ReadAt(decoder_.RecordPosition(first), samples.records,
              static_cast<std::size_t>(count * size));
  decoder_.Decode(samples.records, first, count, samples.ticks, samples.raw, samples.value,
                  samples.status);
  samples.first = first;
  samples.count = count;
}

// The tick ranges of an event leaf, whose times may come in any order: of the
// samples that are not uninitialized, and the earliest and latest valid
// sample (of equal times the first in file order, and the last).
void DataFileEnvelope::EventTimes(const LeafSamples& leaf, BucketStats& stats, int64_t& tMin,
                                  int64_t& tMax) {
  const int64_t m = leaf.count;
  int64_t firstTicks = kNoTicksLow, lastTicks = kNoTicksHigh;
  for (int64_t j = 0; j < m; ++j) {
    const SampleStatus s = leaf.status[j];
    const int64_t t = leaf.ticks[j];
    const bool in = s != SampleStatus::Uninitialized;
    const bool ok = s == SampleStatus::Ok && std::isfinite(leaf.value[j]);
    tMin = (in && t < tMin) ? t : tMin;
    tMax = (in && t > tMax) ? t : tMax;
    firstTicks = (ok && t < firstTicks) ? t : firstTicks;
    lastTicks = (ok && t > lastTicks) ? t : lastTicks;
  }
  if (stats.Valid == 0) return;
  stats.FirstTicks = firstTicks;
  stats.LastTicks = lastTicks;
  for (int64_t j = 0; j < m; ++j) {
    if (IsValidAt(leaf.status, leaf.value, j) && leaf.ticks[j] == firstTicks) {
      stats.FirstValue = leaf.value[j];
      break;
    }
  }
  for (int64_t j = m - 1; j >= 0; --j) {
    if (IsValidAt(leaf.status, leaf.value, j) && leaf.ticks[j] == lastTicks) {
      stats.LastValue = leaf.value[j];
      break;
    }
  }
}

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

// Every step is a select, so the compiler can run the loop without branches:
// statuses and values of real trends change from sample to sample.
DataFileEnvelope::Node DataFileEnvelope::SummariseLeaf(const LeafSamples& leaf,
                                                       TickSpan& uninitialized) const {
  const int64_t m = leaf.count;
  int64_t samples = 0, valid = 0, na = 0, gated = 0, nonFinite = 0;
  double lo = std::numeric_limits<double>::infinity(), hi = -lo, sum = 0;
  for (int64_t j = 0; j < m; ++j) {
    const auto s = static_cast<uint8_t>(leaf.status[j]);
    const double v = leaf.value[j];
    const bool okStatus = s == static_cast<uint8_t>(SampleStatus::Ok);
    const bool ok = okStatus && std::isfinite(v);
    samples += s != static_cast<uint8_t>(SampleStatus::Uninitialized);
    valid += ok;
    nonFinite += okStatus && !ok;
    na += s == static_cast<uint8_t>(SampleStatus::NA);
    gated += s == static_cast<uint8_t>(SampleStatus::Gated);
    lo = (ok && v < lo) ? v : lo;
    hi = (ok && v > hi) ? v : hi;
    sum += ok ? v : 0.0;
  }
  int64_t tMin = kNoTicksLow, tMax = kNoTicksHigh;
  BucketStats stats;
  stats.Samples = samples;
  stats.Valid = valid;
  stats.NA = na;
  stats.Gated = gated;
  stats.NonFinite = nonFinite;
  if (valid > 0) {
    stats.Min = lo;
    stats.Max = hi;
    stats.Sum = sum;
  }
  if (IsEventKind(decoder_.Kind())) {
    EventTimes(leaf, stats, tMin, tMax);
    return Compact(stats, tMin, tMax);
  }
  int64_t a = 0, b = m - 1;
  if (valid > 0) {
    while (!IsValidAt(leaf.status, leaf.value, a)) ++a;
    while (!IsValidAt(leaf.status, leaf.value, b)) --b;
  }
  const int64_t step = m > 1 ? leaf.ticks[1] - leaf.ticks[0] : 0;
  PeriodicTimes(leaf.ticks[0], step, m, samples, stats, a, b, leaf.value[a], leaf.value[b], tMin,
                tMax, uninitialized);
  return Compact(stats, tMin, tMax);
}

// A 2-byte leaf from its stored values (ReduceTwoByteValues), the scaling
// applied to the leaf's least, greatest and summed raw value: no sample is
// decoded. The scaling is monotone, so the least raw value gives the least
// value or, falling, the greatest.
DataFileEnvelope::Node DataFileEnvelope::SummariseTwoByteLeaf(const std::byte* records,
                                                              int64_t first, int64_t m,
                                                              TickSpan& uninitialized) const {
  const int64_t k = std::clamp<int64_t>(decoder_.Limit() - first + 1, 0, m);
  const RawLeafStats raw = ReduceTwoByteValues(records, k);
  BucketStats stats;
  stats.Samples = k;
  stats.Valid = raw.valid;
  stats.NA = raw.na;
  stats.Gated = raw.gated;
  double va = 0, vb = 0;
  if (raw.valid > 0) {
    const double least = decoder_.ValueOfRaw(raw.least);
    const double greatest = decoder_.ValueOfRaw(raw.greatest);
    stats.Min = std::min(least, greatest);
    stats.Max = std::max(least, greatest);
    stats.Sum = decoder_.SumOfRaw(static_cast<double>(raw.sum), raw.valid);
    int16_t stored[2];
    std::memcpy(&stored[0], records + 2 * raw.firstValid, 2);
    std::memcpy(&stored[1], records + 2 * raw.lastValid, 2);
    va = decoder_.ValueOfRaw(stored[0]);
    vb = decoder_.ValueOfRaw(stored[1]);
  }
  int64_t ends[2] = {0, 0};
  decoder_.Decode(records, first, 1, &ends[0], nullptr, nullptr, nullptr);
  decoder_.Decode(records, first + m - 1, 1, &ends[1], nullptr, nullptr, nullptr);
  const int64_t step = m > 1 ? (ends[1] - ends[0]) / (m - 1) : 0;
  int64_t tMin = kNoTicksLow, tMax = kNoTicksHigh;
  PeriodicTimes(ends[0], step, m, k, stats, raw.firstValid, raw.lastValid, va, vb, tMin, tMax,
                uninitialized);
  return Compact(stats, tMin, tMax);
}

// Periodic times step by one period from sample to sample: the decoder gives
// the leaf's first and last time (raising for one outside 64 bits), and those
// between follow.
void DataFileEnvelope::DecodeForSummary(const std::byte* records, LeafSamples& leaf) const {
  if (IsEventKind(decoder_.Kind())) {
    decoder_.Decode(records, leaf.first, leaf.count, leaf.ticks, nullptr, leaf.value, leaf.status);
    return;
  }
  int64_t ends[2] = {0, 0};
  decoder_.Decode(records, leaf.first, 1, &ends[0], nullptr, nullptr, nullptr);
  decoder_.Decode(records, leaf.first + leaf.count - 1, 1, &ends[1], nullptr, nullptr, nullptr);
  const int64_t step = leaf.count > 1 ? (ends[1] - ends[0]) / (leaf.count - 1) : 0;
  for (int64_t j = 0; j < leaf.count; ++j) leaf.ticks[j] = ends[0] + j * step;
  decoder_.Decode(records, leaf.first, leaf.count, nullptr, nullptr, leaf.value, leaf.status);
}

// The leaves of a chunk are independent: a few threads each take a run of
// them (nodes written to their own places), and what a thread raises is
// raised here once all are done.
void DataFileEnvelope::SummariseChunk(const std::byte* chunk, int64_t first, int64_t inChunk,
                                      Node* nodes, TickSpan& uninitialized) const {
  const int64_t leaves = (inChunk + leafSize_ - 1) / leafSize_;
  const int64_t threads = std::clamp<int64_t>(leaves / kLeavesPerThread, 1,
                                              std::min<int64_t>(AvailableCores(), kMaxThreads));
  const int32_t size = decoder_.RecordSize();
  std::vector<TickSpan> spans(static_cast<std::size_t>(threads));
  std::vector<std::exception_ptr> errors(static_cast<std::size_t>(threads));
  // From the stored values only where every 16-bit value scales to a finite
  // one (the scaling is monotone: its two ends tell); otherwise the values
  // that are not finite must be told apart sample by sample.
  const bool fromStored = decoder_.Kind() == RecordKind::Periodic2 &&
                          std::isfinite(decoder_.ValueOfRaw(INT16_MIN)) &&
                          std::isfinite(decoder_.ValueOfRaw(INT16_MAX));
  const auto work = [&](int64_t t) {
    try {
      std::unique_ptr<LeafSamples> leaf;
      for (int64_t i = leaves * t / threads; i < leaves * (t + 1) / threads; ++i) {
        const int64_t done = i * leafSize_;
        const int64_t m = std::min(leafSize_, inChunk - done);
        TickSpan& span = spans[static_cast<std::size_t>(t)];
        if (fromStored) {
          nodes[i] = SummariseTwoByteLeaf(chunk + done * size, first + done, m, span);
          continue;
        }
        if (!leaf) leaf = std::make_unique<LeafSamples>();
        leaf->first = first + done;
        leaf->count = m;
        DecodeForSummary(chunk + done * size, *leaf);
        nodes[i] = SummariseLeaf(*leaf, span);
      }
    } catch (...) {
      errors[static_cast<std::size_t>(t)] = std::current_exception();
    }
  };
  std::vector<std::thread> helpers;
  for (int64_t t = 1; t < threads; ++t) helpers.emplace_back(work, t);
  work(0);
  for (std::thread& helper : helpers) helper.join();
  for (const std::exception_ptr& error : errors) {
    if (error) std::rethrow_exception(error);
  }
  for (const TickSpan& span : spans) uninitialized.Take(span.lo, span.hi);
}

bool DataFileEnvelope::Build(const std::function<bool(int64_t)>& progress) {
  levels_.clear();
  uninitialized_.reset();
  const int32_t size = decoder_.RecordSize();
  const int64_t leaves = (count_ + leafSize_ - 1) / leafSize_;
  const int64_t leavesPerChunk = std::max<int64_t>(1, kChunkBytes / (leafSize_ * size));
  std::vector<Node> level(static_cast<std::size_t>(leaves));
  std::vector<std::byte> chunk(
      static_cast<std::size_t>(std::min(leaves, leavesPerChunk) * leafSize_ * size));
  const std::unique_ptr<BinaryFile> file = leaves > 0 ? Reopen() : nullptr;
  TickSpan uninitialized;

  for (int64_t firstLeaf = 0; firstLeaf < leaves; firstLeaf += leavesPerChunk) {
    const int64_t first = firstLeaf * leafSize_ + 1;
    const int64_t inChunk = std::min(leavesPerChunk * leafSize_, count_ - first + 1);
    file->ReadAt(decoder_.RecordPosition(first), chunk.data(),
                 static_cast<std::size_t>(inChunk * size));
    SummariseChunk(chunk.data(), first, inChunk, level.data() + firstLeaf, uninitialized);
    if (!progress(first + inChunk - 1)) return false;
  }
  if (uninitialized.lo <= uninitialized.hi)
    uninitialized_ = std::pair{uninitialized.lo, uninitialized.hi};
  if (level.empty()) level.push_back(Compact(BucketStats{}, kNoTicksLow, kNoTicksHigh));
  levels_.push_back(std::move(level));
  BuildLevels();
  return true;
}

void DataFileEnvelope::BuildLevels() {
  while (levels_.back().size() > 1) {
    const std::vector<Node>& below = levels_.back();
    std::vector<Node> above;
    above.reserve((below.size() + kFanOut - 1) / kFanOut);
    for (std::size_t i = 0; i < below.size(); i += kFanOut) {
      BucketStats stats;
      int64_t tMin = kNoTicksLow, tMax = kNoTicksHigh;
      for (std::size_t c = i; c < std::min(below.size(), i + kFanOut); ++c) {
        stats.Add(Expand(below[c]));
        if (below[c].Samples == 0) continue;
        tMin = std::min(tMin, below[c].TMin);
        tMax = std::max(tMax, below[c].TMax);
      }
      above.push_back(Compact(stats, tMin, tMax));
    }
    levels_.push_back(std::move(above));
  }
}

std::size_t DataFileEnvelope::SummaryBytes() const {
  std::size_t bytes = 0;
  for (const std::vector<Node>& level : levels_) bytes += level.capacity() * sizeof(Node);
  return bytes;
}

BucketStats DataFileEnvelope::Totals() const {
  return levels_.empty() ? BucketStats{} : Expand(levels_.back().front());
}

int64_t DataFileEnvelope::FirstTicks() const { return levels_.back().front().TMin; }
int64_t DataFileEnvelope::LastTicks() const { return levels_.back().front().TMax; }

void DataFileEnvelope::AddBuckets(const BucketIndex& index, std::vector<BucketStats>& out) const {
  if (levels_.empty() || out.size() != static_cast<std::size_t>(index.Count())) {
    RaiseError(kErrInvalidCall);
  }
  auto scratch = std::make_unique<LeafSamples>();
  std::unique_ptr<BinaryFile> file;
  VisitBuckets(levels_.size() - 1, 0, index, out, *scratch, file);
}

void DataFileEnvelope::VisitBuckets(std::size_t level, std::size_t index,
                                    const BucketIndex& bucketIndex, std::vector<BucketStats>& out,
                                    LeafSamples& scratch, std::unique_ptr<BinaryFile>& file) const {
  const Node& node = levels_[level][index];
  if (node.Samples == 0 || node.TMax < bucketIndex.First() || node.TMin > bucketIndex.Last()) {
    return;
  }
  if (bucketIndex.Contains(node.TMin) && bucketIndex.Contains(node.TMax)) {
    const int64_t bucket = bucketIndex.Of(node.TMin);
    if (bucket == bucketIndex.Of(node.TMax)) {
      out[static_cast<std::size_t>(bucket)].Add(Expand(node));
      return;
    }
  }
  if (level > 0) {
    const std::size_t end = std::min(levels_[level - 1].size(), (index + 1) * kFanOut);
    for (std::size_t child = index * kFanOut; child < end; ++child) {
      VisitBuckets(level - 1, child, bucketIndex, out, scratch, file);
    }
    return;
  }
  // A leaf across a bucket bound or the range's ends: its samples one by one.
  if (!file) file = Reopen();
  ReadLeaf(*file, static_cast<int64_t>(index), scratch);
  for (int64_t j = 0; j < scratch.count; ++j) {
    const SampleStatus status = scratch.status[j];
    const int64_t t = scratch.ticks[j];
    if (status == SampleStatus::Uninitialized || !bucketIndex.Contains(t)) continue;
    out[static_cast<std::size_t>(bucketIndex.Of(t))].AddSample(t, scratch.value[j], status);
  }
}

bool DataFileEnvelope::AddSamples(int64_t t0, int64_t t1, std::size_t limit, int32_t fileNo,
                                  std::vector<EnvelopeSample>& out) const {
  if (levels_.empty()) RaiseError(kErrInvalidCall);
  auto scratch = std::make_unique<LeafSamples>();
  std::unique_ptr<BinaryFile> file;
  return VisitSamples(levels_.size() - 1, 0, t0, t1, limit, fileNo, out, *scratch, file);
}

bool DataFileEnvelope::VisitSamples(std::size_t level, std::size_t index, int64_t t0, int64_t t1,
                                    std::size_t limit, int32_t fileNo,
                                    std::vector<EnvelopeSample>& out, LeafSamples& scratch,
                                    std::unique_ptr<BinaryFile>& file) const {
  const Node& node = levels_[level][index];
  if (node.Samples == 0 || node.TMax < t0 || node.TMin > t1) return true;
  if (level > 0) {
    const std::size_t end = std::min(levels_[level - 1].size(), (index + 1) * kFanOut);
    for (std::size_t child = index * kFanOut; child < end; ++child) {
      if (!VisitSamples(level - 1, child, t0, t1, limit, fileNo, out, scratch, file)) return false;
    }
    return true;
  }
  if (!file) file = Reopen();
  ReadLeaf(*file, static_cast<int64_t>(index), scratch);
  for (int64_t j = 0; j < scratch.count; ++j) {
    const int64_t t = scratch.ticks[j];
    if (scratch.status[j] == SampleStatus::Uninitialized || t < t0 || t > t1) continue;
    if (out.size() >= limit) return false;
    out.push_back(
        {t, scratch.raw[j], scratch.value[j], scratch.status[j], fileNo, scratch.first + j});
  }
  return true;
}

EnvelopeSample DataFileEnvelope::Sample(int64_t n, int32_t fileNo) const {
  if (n < 1 || n > count_) RaiseError(kErrSubscript);
  const int32_t size = decoder_.RecordSize();
  std::byte record[16];
  Reopen()->ReadAt(decoder_.RecordPosition(n), record, static_cast<std::size_t>(size));
  EnvelopeSample sample{};
  decoder_.Decode(record, n, 1, &sample.Ticks, &sample.Raw, &sample.Value, &sample.Status);
  sample.File = fileNo;
  sample.SampleNo = n;
  return sample;
}
