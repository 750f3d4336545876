/*
 * Sets up a data file's summary and answers what needs no sample read: its totals, tick range and
 * memory use, taken from the node levels that Build or RestoreSummary fills. Construction fixes
 * the sample count and leaf size both rely on. The file is closed between calls, so readers go
 * through Reopen, which checks it against the stored identity.
 */
#include "DataFileEnvelope.h"

#include <algorithm>
#include <atomic>
#include <bit>

#include "TrendError.h"

namespace {

constexpr int64_t kLeafBytes = 1024;
constexpr int64_t kMaxLeafSize = 512;  // of 2-byte records
constexpr int64_t kMinLeafSize = 64;

// Samples per leaf: a leaf covers at least 1 KiB of records, so that the summary
// (88-byte nodes, 8/7 of them per leaf) stays below 1/8 of the file.
int64_t LeafSizeFor(int32_t recordSize) {
  // Records of 12 bytes give 1024 / 12 = 85, rounded up to 128 samples; 2-byte ones give 512. A
  // record above 1024 bytes gives 0, which bit_ceil makes 1 and the clamp 64.
  const auto perLeaf = static_cast<uint64_t>(kLeafBytes / recordSize);
  return std::clamp<int64_t>(static_cast<int64_t>(std::bit_ceil(perLeaf)), kMinLeafSize,
                             kMaxLeafSize);
}

// Atomic, so that envelopes made on several threads at once still get different serials; the first
// is 1.
std::atomic<uint64_t> envelopesMade{0};

}  // namespace

DataFileEnvelope::DataFileEnvelope(std::unique_ptr<BinaryFile> file,
                                   std::shared_ptr<const clsDataHeader> header)
    : serial_(++envelopesMade),
      path_(file->Path()),
      identity_(file->Identity()),
      header_(std::move(header)),
      decoder_(*header_) {
  // Only now, since the initializers above still read the path and identity from it.
  file.reset();
  count_ = decoder_.SampleCount(header_->FileSize);
  leafSize_ = LeafSizeFor(decoder_.RecordSize());
}

DataFileEnvelope::Node DataFileEnvelope::Compact(const BucketStats& s, int64_t tMin, int64_t tMax) {
  // Filled by position: the order must match Node's fields, or neighbours of the same type swap
  // silently.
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

// The reopened file is dropped at once; only what opening it raises matters.
void DataFileEnvelope::CheckFile() const { Reopen(); }

std::size_t DataFileEnvelope::SummaryBytes() const {
  std::size_t bytes = 0;
  for (const Level& level : levels_) bytes += level.capacity() * sizeof(Node);
  return bytes;
}

BucketStats DataFileEnvelope::Totals() const {
  // No levels exist before a build or after a cancelled one, which counts as no samples.
  return levels_.empty() ? BucketStats{} : Expand(levels_.back().front());
}

// Unlike Totals, this needs a level to exist; a built summary without samples gives the largest
// int64_t here and the smallest from LastTicks.
int64_t DataFileEnvelope::FirstTicks() const { return levels_.back().front().TMin; }
int64_t DataFileEnvelope::LastTicks() const { return levels_.back().front().TMax; }
