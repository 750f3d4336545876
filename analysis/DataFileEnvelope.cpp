#include "DataFileEnvelope.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "TrendError.h"

namespace {

constexpr int64_t kLeafBytes = 1024;
constexpr int64_t kMaxLeafSize = 512;  // of 2-byte records
constexpr int64_t kMinLeafSize = 64;
// Records are read in pieces of about this size.
constexpr int64_t kChunkBytes = int64_t{4} << 20;
constexpr int64_t kNoTicksLow = std::numeric_limits<int64_t>::max();
constexpr int64_t kNoTicksHigh = std::numeric_limits<int64_t>::min();
// A 2-byte file longer than this is worth making the value table for.
constexpr int64_t kTwoByteTableWorth = 1 << 18;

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

// Every step is a select, so the compiler can run the loop without branches:
// statuses and values of real trends change from sample to sample.
DataFileEnvelope::Node DataFileEnvelope::SummariseLeaf(const LeafSamples& leaf) {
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
  int64_t uMin = kNoTicksLow, uMax = kNoTicksHigh;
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
  } else {
    // Periodic times run one way through the leaf, and the uninitialized
    // samples (numbered above the limit) are its tail: the ends decide.
    const int64_t k = samples;
    if (k > 0) {
      tMin = std::min(leaf.ticks[0], leaf.ticks[k - 1]);
      tMax = std::max(leaf.ticks[0], leaf.ticks[k - 1]);
    }
    if (k < m) {
      uMin = std::min(leaf.ticks[k], leaf.ticks[m - 1]);
      uMax = std::max(leaf.ticks[k], leaf.ticks[m - 1]);
    }
    if (valid > 0) {
      int64_t a = 0, b = m - 1;
      while (!IsValidAt(leaf.status, leaf.value, a)) ++a;
      while (!IsValidAt(leaf.status, leaf.value, b)) --b;
      // Falling times (a negative period) make the last valid sample the earliest.
      if (leaf.ticks[a] > leaf.ticks[b]) std::swap(a, b);
      stats.FirstTicks = leaf.ticks[a];
      stats.FirstValue = leaf.value[a];
      stats.LastTicks = leaf.ticks[b];
      stats.LastValue = leaf.value[b];
    }
  }
  if (uMin <= uMax) {
    if (!uninitialized_) uninitialized_ = std::pair{uMin, uMax};
    uninitialized_->first = std::min(uninitialized_->first, uMin);
    uninitialized_->second = std::max(uninitialized_->second, uMax);
  }
  return Compact(stats, tMin, tMax);
}

// The value and status of every 16-bit record, as the decoder gives them for a
// sample that is not uninitialized: with them a 2-byte sample costs two table
// reads instead of a decode and a scaling. Made by the decoder itself.
struct DataFileEnvelope::TwoByteTable {
  double value[65536];
  SampleStatus status[65536];
};

std::unique_ptr<const DataFileEnvelope::TwoByteTable> DataFileEnvelope::MakeTwoByteTable(
    const SampleDecoder& decoder) {
  if (decoder.Limit() < 1) return nullptr;  // every sample is uninitialized
  auto table = std::make_unique<TwoByteTable>();
  std::vector<int16_t> records(65536);
  for (int32_t i = 0; i < 65536; ++i) records[i] = static_cast<int16_t>(i - 32768);
  // Sample numbers 1 .. Limit() are the ones that are not uninitialized.
  const int64_t batch = std::min<int64_t>(decoder.Limit(), 65536);
  for (int64_t at = 0; at < 65536; at += batch) {
    const int64_t n = std::min<int64_t>(batch, 65536 - at);
    decoder.Decode(reinterpret_cast<const std::byte*>(records.data() + at), 1, n, nullptr, nullptr,
                   table->value + at, table->status + at);
  }
  return table;
}

// Periodic times step by one period from sample to sample: the decoder gives
// the leaf's first and last time (raising for one outside 64 bits), and those
// between follow. With a table, 2-byte values and statuses are looked up.
void DataFileEnvelope::DecodeForSummary(const std::byte* records, LeafSamples& leaf,
                                        const TwoByteTable* table) const {
  if (IsEventKind(decoder_.Kind())) {
    decoder_.Decode(records, leaf.first, leaf.count, leaf.ticks, nullptr, leaf.value, leaf.status);
    return;
  }
  int64_t ends[2] = {0, 0};
  decoder_.Decode(records, leaf.first, 1, &ends[0], nullptr, nullptr, nullptr);
  decoder_.Decode(records, leaf.first + leaf.count - 1, 1, &ends[1], nullptr, nullptr, nullptr);
  const int64_t step = leaf.count > 1 ? (ends[1] - ends[0]) / (leaf.count - 1) : 0;
  for (int64_t j = 0; j < leaf.count; ++j) leaf.ticks[j] = ends[0] + j * step;
  if (!table) {
    decoder_.Decode(records, leaf.first, leaf.count, nullptr, nullptr, leaf.value, leaf.status);
    return;
  }
  const int64_t initialized = std::clamp<int64_t>(decoder_.Limit() - leaf.first + 1, 0, leaf.count);
  for (int64_t j = 0; j < leaf.count; ++j) {
    int16_t raw;
    std::memcpy(&raw, records + 2 * j, 2);
    const auto index = static_cast<uint16_t>(raw + 32768);
    leaf.value[j] = table->value[index];
    leaf.status[j] = j < initialized ? table->status[index] : SampleStatus::Uninitialized;
  }
}

bool DataFileEnvelope::Build(const std::function<bool(int64_t)>& progress) {
  levels_.clear();
  uninitialized_.reset();
  const int32_t size = decoder_.RecordSize();
  const int64_t leaves = (count_ + leafSize_ - 1) / leafSize_;
  const int64_t leavesPerChunk = std::max<int64_t>(1, kChunkBytes / (leafSize_ * size));
  std::vector<Node> level;
  level.reserve(static_cast<std::size_t>(leaves));
  std::vector<std::byte> chunk(static_cast<std::size_t>(leavesPerChunk * leafSize_ * size));
  auto leaf = std::make_unique<LeafSamples>();
  const std::unique_ptr<const TwoByteTable> table =
      decoder_.Kind() == RecordKind::Periodic2 && count_ > kTwoByteTableWorth
          ? MakeTwoByteTable(decoder_)
          : nullptr;
  const std::unique_ptr<BinaryFile> file = leaves > 0 ? Reopen() : nullptr;

  for (int64_t firstLeaf = 0; firstLeaf < leaves; firstLeaf += leavesPerChunk) {
    const int64_t first = firstLeaf * leafSize_ + 1;
    const int64_t inChunk = std::min(leavesPerChunk * leafSize_, count_ - first + 1);
    file->ReadAt(decoder_.RecordPosition(first), chunk.data(),
                 static_cast<std::size_t>(inChunk * size));
    for (int64_t done = 0; done < inChunk; done += leafSize_) {
      leaf->first = first + done;
      leaf->count = std::min(leafSize_, inChunk - done);
      DecodeForSummary(chunk.data() + done * size, *leaf, table.get());
      level.push_back(SummariseLeaf(*leaf));
    }
    if (!progress(first + inChunk - 1)) return false;
  }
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
