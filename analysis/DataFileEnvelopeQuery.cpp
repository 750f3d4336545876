// The envelope's answers to a time range: buckets from the summary's nodes
// that fall whole into one bucket, and from the samples of the leaves read
// again from the file where a leaf straddles a bucket bound; and the samples
// themselves.

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

#include "DataFileEnvelope.h"
#include "DateTimeTools.h"
#include "PeriodicRuns.h"
#include "TrendError.h"

namespace {

// Leaves a batch of planned reads takes at most, and neighbouring leaves one
// read takes at most: 16 KiB of records or so, enough to make the call's own
// cost small beside the copy.
constexpr std::size_t kBatchLeaves = 256;
constexpr std::size_t kRunLeaves = 16;
// Leaves a query plans to read from which on setting the file's flags once
// costs less than it saves.
constexpr std::size_t kManyLeaves = 32;

}  // namespace

// The leaves of one query, read from the data file opened again at the first
// read (and closed with the query) and decoded into arrays kept for the next.
// The leaves a walk will read can be planned: they are then read in batches,
// runs of neighbouring leaves in one read each, and the file's identity is
// asked once after the last read (Finish) instead of after every one.
class DataFileEnvelope::LeafReader {
 public:
  // memory: the caller's to read into (kept from query to query), or null.
  LeafReader(const DataFileEnvelope& envelope, ReadMemory* memory)
      : envelope_(envelope),
        leafBytes_(envelope.leafSize_ * envelope.decoder_.RecordSize()),
        m_(memory ? *memory : own_) {
    // Grown, never shrunk: kept memory is not written again for each query.
    const auto grow = [](auto& v, std::size_t n) {
      if (v.size() < n) v.resize(n);
    };
    const auto n = static_cast<std::size_t>(envelope.leafSize_);
    grow(m_.single, static_cast<std::size_t>(leafBytes_));
    grow(m_.ticks, n);
    grow(m_.raw, n);
    grow(m_.value, n);
    grow(m_.status, n);
  }

  // The leaves the walk will ask for, in the order it asks for them; after
  // a change, Restart reads from the first of them on.
  std::vector<int64_t>& Planned() { return planned_; }
  void Restart() { next_ = batchStart_ = batchEnd_ = 0; }

  // Reads the records of leaf `leaf`: from the batch when it is the next
  // planned one, else on its own.
  void ReadRecords(int64_t leaf) {
    first_ = leaf * envelope_.leafSize_ + 1;
    count_ = std::min(envelope_.leafSize_, envelope_.count_ - first_ + 1);
    if (next_ < planned_.size() && planned_[next_] == leaf) {
      if (next_ >= batchEnd_) FetchBatch();
      records_ = m_.batch.data() + (next_ - batchStart_) * static_cast<std::size_t>(leafBytes_);
      ++next_;
      return;
    }
    ReadRun(leaf, 1, m_.single.data());
    records_ = m_.single.data();
  }
  // Reads and decodes leaf `leaf`; raw values only when asked for.
  void Read(int64_t leaf, bool withRaw) {
    ReadRecords(leaf);
    envelope_.decoder_.Decode(records_, first_, count_, m_.ticks.data(),
                              withRaw ? m_.raw.data() : nullptr, m_.value.data(), m_.status.data());
  }
  // Raises 57 when the file changed since it was opened, if it was read.
  void Finish() const {
    if (read_) file_->CheckUnchanged();
  }

  int64_t First() const { return first_; }  // the sample number of element 0
  int64_t Count() const { return count_; }
  const std::byte* Records() const { return records_; }
  const int64_t* Ticks() const { return m_.ticks.data(); }
  const double* Raw() const { return m_.raw.data(); }
  const double* Value() const { return m_.value.data(); }
  const SampleStatus* Status() const { return m_.status.data(); }

 private:
  // Reads the records of `leaves` leaves from `leaf` on into `into`.
  void ReadRun(int64_t leaf, int64_t leaves, std::byte* into) {
    if (!file_) {
      file_ = envelope_.Reopen();
      // The file was read whole when its summary was built (by this run or by
      // the one whose kept summary this is; a changed file is summarised
      // again), so its access time says so already: the many small reads of a
      // query need not each ask after it.
      if (planned_.size() >= kManyLeaves) file_->LeaveAccessTime();
    }
    const SampleDecoder& decoder = envelope_.decoder_;
    const int64_t first = leaf * envelope_.leafSize_ + 1;
    const int64_t count = std::min(leaves * envelope_.leafSize_, envelope_.count_ - first + 1);
    read_ |= file_->ReadAtUnchecked(decoder.RecordPosition(first), into,
                                    static_cast<std::size_t>(count * decoder.RecordSize()));
  }
  // The next planned leaves, each run of neighbours in one read.
  void FetchBatch() {
    batchStart_ = next_;
    batchEnd_ = std::min(planned_.size(), next_ + kBatchLeaves);
    const std::size_t bytes = (batchEnd_ - batchStart_) * static_cast<std::size_t>(leafBytes_);
    if (m_.batch.size() < bytes) m_.batch.resize(bytes);
    for (std::size_t i = batchStart_; i < batchEnd_;) {
      std::size_t j = i + 1;
      while (j < batchEnd_ && j - i < kRunLeaves && planned_[j] == planned_[j - 1] + 1) ++j;
      ReadRun(planned_[i], static_cast<int64_t>(j - i),
              m_.batch.data() + (i - batchStart_) * static_cast<std::size_t>(leafBytes_));
      i = j;
    }
  }

  const DataFileEnvelope& envelope_;
  const int64_t leafBytes_;
  std::unique_ptr<BinaryFile> file_;
  bool read_ = false;
  std::vector<int64_t> planned_;
  std::size_t next_ = 0;  // the planned leaf asked for next
  std::size_t batchStart_ = 0, batchEnd_ = 0;
  ReadMemory own_;
  ReadMemory& m_;
  const std::byte* records_ = nullptr;
  int64_t first_ = 0, count_ = 0;
};

// The bucket of one tick after another without a 128-bit division for each:
// the tick range of the bucket found last is kept, and the ticks of a walk in
// file order mostly fall into it again (periodic ticks run one way).
class DataFileEnvelope::BucketCursor {
 public:
  explicit BucketCursor(const BucketIndex& index) : index_(index) {}

  // The bucket of t, or -1 when t lies outside the index's range.
  int64_t Find(int64_t t) {
    if (t >= first_ && t <= last_) return bucket_;
    if (!index_.Contains(t)) return -1;
    // Mostly the next bucket, which starts where the last one ended: one
    // division for its end instead of three.
    if (bucket_ >= 0 && t > last_ && bucket_ + 1 < index_.Count()) {
      const int64_t next = index_.LastOf(bucket_ + 1);
      if (t <= next) {
        ++bucket_;
        first_ = last_ + 1;
        last_ = next;
        return bucket_;
      }
    }
    bucket_ = index_.Of(t);
    first_ = index_.FirstOf(bucket_);
    last_ = index_.LastOf(bucket_);
    return bucket_;
  }
  // The least and the greatest tick of the bucket Find gave last.
  int64_t First() const { return first_; }
  int64_t Last() const { return last_; }

 private:
  const BucketIndex& index_;
  int64_t bucket_ = -1;
  int64_t first_ = 1, last_ = 0;  // no bucket yet
};

// The records of a periodic leaf split into runs of one bucket each: the
// ticks step one period from record to record, so where a run ends follows
// from its bucket's ends.
void DataFileEnvelope::AddPeriodicLeaf(const LeafReader& reader, BucketCursor& cursor,
                                       std::vector<BucketStats>& out, bool scaledSums) const {
  const int64_t first = reader.First();
  const int64_t initialized = std::clamp<int64_t>(decoder_.Limit() - first + 1, 0, reader.Count());
  if (initialized == 0) return;
  // The ends' times as the decoder gives them (raising for one outside 64
  // bits), without decoding their records: periodic times follow from the
  // sample numbers alone.
  const int64_t t0 = PeriodicTicks(decoder_.StartTicks(), first, decoder_.PeriodMillis());
  PeriodicTicks(decoder_.StartTicks(), first + reader.Count() - 1, decoder_.PeriodMillis());
  const int64_t step = int64_t{decoder_.PeriodMillis()} * kTicksPerMilli;
  PeriodicRun run{reader.Records(), 0, 0, t0, step};
  while (run.j0 < initialized) {
    const int64_t t = t0 + run.j0 * step;
    const int64_t bucket = cursor.Find(t);
    if (bucket < 0) {
      ++run.j0;
      continue;
    }
    // The records up to the bucket's last tick (rising) or first (falling).
    // The bucket's ticks left from t on: in 64 bits where they fit (mostly).
    BucketInt128 inBucket = initialized - run.j0;
    if (step != 0) {
      const BucketInt128 left =
          step > 0 ? BucketInt128{cursor.Last()} - t : BucketInt128{t} - cursor.First();
      const int64_t by = step > 0 ? step : -step;
      const BucketInt128 steps = left <= std::numeric_limits<int64_t>::max()
                                     ? BucketInt128{static_cast<int64_t>(left) / by}
                                     : left / by;
      inBucket = std::min(inBucket, steps + 1);
    }
    run.j1 = run.j0 + static_cast<int64_t>(inBucket);
    if (scaledSums) {
      out[static_cast<std::size_t>(bucket)].Add(TwoByteRunStats(decoder_, run));
    } else {
      AddPeriodicRun(decoder_, run, out[static_cast<std::size_t>(bucket)]);
    }
    run.j0 = run.j1;
  }
}

// What one walk down the levels found, in walk order: nodes whole in one
// bucket and leaves across a bound. They are applied in that order once the
// leaves of a batch are read, so that every bucket takes its parts in file
// order, as a walk that read each leaf on the spot would give them; the walk
// itself is made once, and the summary's nodes are touched while they are
// still in the cache.
struct DataFileEnvelope::Steps {
  struct Step {
    const Node* node;
    int64_t bucket;  // of a whole node; -1 for a leaf across a bound
  };
  std::vector<Step> steps;
  std::size_t leaves = 0;  // of the steps
};

void DataFileEnvelope::AddBuckets(const BucketIndex& index, std::vector<BucketStats>& out,
                                  Sums sums, ReadMemory* memory) const {
  if (levels_.empty() || out.size() != static_cast<std::size_t>(index.Count())) {
    RaiseError(kErrInvalidCall);
  }
  LeafReader reader(*this, memory);
  BucketCursor walking(index), adding(index);
  const bool scaledSums = sums == Sums::Scaled && TwoByteRunsScaled(decoder_);
  Steps steps;
  const auto apply = [&] {
    reader.Planned().clear();
    for (const Steps::Step& step : steps.steps) {
      if (step.bucket < 0) reader.Planned().push_back(step.node - levels_[0].data());
    }
    reader.Restart();
    for (const Steps::Step& step : steps.steps) {
      if (step.bucket >= 0) {
        // The node's fields taken in as they are (what Add(Expand(node)) adds).
        AddLaterStretch(out[static_cast<std::size_t>(step.bucket)], *step.node);
      } else {
        AddLeaf(step.node - levels_[0].data(), reader, adding, out, scaledSums);
      }
    }
    steps.steps.clear();
    steps.leaves = 0;
  };
  WalkBuckets(levels_.size() - 1, 0, index, walking, steps, apply);
  apply();
  reader.Finish();
}

// Whether a node of samples lies outside the index's range, whole in one
// bucket (then set) or across a bucket bound or an end of the range.
DataFileEnvelope::Reach DataFileEnvelope::ReachOf(const Node& node, const BucketIndex& bucketIndex,
                                                  BucketCursor& cursor, int64_t& bucket) {
  if (node.Samples == 0 || node.TMax < bucketIndex.First() || node.TMin > bucketIndex.Last()) {
    return Reach::Outside;
  }
  // Whole into one bucket: TMin's, when TMax is no later than its last tick.
  bucket = cursor.Find(node.TMin);
  return bucket >= 0 && node.TMax <= cursor.Last() ? Reach::Whole : Reach::Across;
}

void DataFileEnvelope::WalkBuckets(std::size_t level, std::size_t index,
                                   const BucketIndex& bucketIndex, BucketCursor& cursor,
                                   Steps& steps, const std::function<void()>& apply) const {
  const Node& node = levels_[level][index];
  int64_t bucket = -1;
  switch (ReachOf(node, bucketIndex, cursor, bucket)) {
    case Reach::Outside:
      return;
    case Reach::Whole:
      steps.steps.push_back({&node, bucket});
      return;
    case Reach::Across:
      break;
  }
  const auto across = [&](const Node& leaf) {
    steps.steps.push_back({&leaf, -1});
    if (++steps.leaves == kBatchLeaves) apply();
  };
  if (level == 0) {
    across(node);
    return;
  }
  const std::size_t end = std::min(levels_[level - 1].size(), (index + 1) * kFanOut);
  if (level > 1) {
    for (std::size_t child = index * kFanOut; child < end; ++child)
      WalkBuckets(level - 1, child, bucketIndex, cursor, steps, apply);
    return;
  }
  // The leaves below: as the calls for them would take them, without a call
  // each (most nodes a walk meets are leaves).
  for (std::size_t child = index * kFanOut; child < end; ++child) {
    const Node& leaf = levels_[0][child];
    switch (ReachOf(leaf, bucketIndex, cursor, bucket)) {
      case Reach::Outside:
        break;
      case Reach::Whole:
        steps.steps.push_back({&leaf, bucket});
        break;
      case Reach::Across:
        across(leaf);
        break;
    }
  }
}

// A leaf across a bucket bound or the range's ends: its samples one by one.
void DataFileEnvelope::AddLeaf(int64_t leaf, LeafReader& reader, BucketCursor& cursor,
                               std::vector<BucketStats>& out, bool scaledSums) const {
  if (!IsEventKind(decoder_.Kind())) {
    reader.ReadRecords(leaf);
    AddPeriodicLeaf(reader, cursor, out, scaledSums);
    return;
  }
  reader.Read(leaf, false);
  const int64_t* ticks = reader.Ticks();
  const double* value = reader.Value();
  const SampleStatus* status = reader.Status();
  for (int64_t j = 0; j < reader.Count(); ++j) {
    if (status[j] == SampleStatus::Uninitialized) continue;
    const int64_t b = cursor.Find(ticks[j]);
    if (b >= 0) out[static_cast<std::size_t>(b)].AddSample(ticks[j], value[j], status[j]);
  }
}

bool DataFileEnvelope::AddSamples(int64_t t0, int64_t t1, std::size_t limit, int32_t fileNo,
                                  std::vector<EnvelopeSample>& out, ReadMemory* memory) const {
  if (levels_.empty()) RaiseError(kErrInvalidCall);
  LeafReader reader(*this, memory);
  const bool complete = VisitSamples(levels_.size() - 1, 0, t0, t1, limit, fileNo, out, reader);
  reader.Finish();
  return complete;
}

bool DataFileEnvelope::VisitSamples(std::size_t level, std::size_t index, int64_t t0, int64_t t1,
                                    std::size_t limit, int32_t fileNo,
                                    std::vector<EnvelopeSample>& out, LeafReader& reader) const {
  const Node& node = levels_[level][index];
  if (node.Samples == 0 || node.TMax < t0 || node.TMin > t1) return true;
  if (level > 0) {
    const std::size_t end = std::min(levels_[level - 1].size(), (index + 1) * kFanOut);
    for (std::size_t child = index * kFanOut; child < end; ++child) {
      if (!VisitSamples(level - 1, child, t0, t1, limit, fileNo, out, reader)) return false;
    }
    return true;
  }
  reader.Read(static_cast<int64_t>(index), true);
  for (int64_t j = 0; j < reader.Count(); ++j) {
    const int64_t t = reader.Ticks()[j];
    const SampleStatus status = reader.Status()[j];
    if (status == SampleStatus::Uninitialized || t < t0 || t > t1) continue;
    if (out.size() >= limit) return false;
    out.push_back({t, reader.Raw()[j], reader.Value()[j], status, fileNo, reader.First() + j});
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
