#include "DataFileEnvelope.h"

#include <algorithm>
#include <bit>

#include "TrendError.h"

namespace {

constexpr int64_t kLeafBytes = 1024;
constexpr int64_t kMaxLeafSize = 512;  // of 2-byte records
constexpr int64_t kMinLeafSize = 64;

// Samples per leaf: a leaf covers at least 1 KiB of records, so that the summary
// (88-byte nodes, 8/7 of them per leaf) stays below 1/8 of the file.
int64_t LeafSizeFor(int32_t recordSize) {
  const auto perLeaf = static_cast<uint64_t>(kLeafBytes / recordSize);
  return std::clamp<int64_t>(static_cast<int64_t>(std::bit_ceil(perLeaf)), kMinLeafSize,
                             kMaxLeafSize);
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
