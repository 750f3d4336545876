#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "BinaryFile.h"
#include "BucketIndex.h"
#include "BucketStats.h"
#include "SampleDecoder.h"
#include "UnwrittenAllocator.h"
#include "clsDataHeader.h"

struct StoredLeafStats;

// One sample as the chart draws it and its hover names it.
struct EnvelopeSample {
  int64_t Ticks;
  double Raw;    // the stored value
  double Value;  // the engineering value
  SampleStatus Status;
  int32_t File;      // the data file's place in its trend's list of files
  int64_t SampleNo;  // 1-based, within its data file
};

// The summary of one data file: BucketStats of every run of LeafSize()
// samples (the leaves), and above them levels each kFanOut times coarser, up
// to one root. Any bucketing of the file's time range is answered from the
// nodes that fall whole into one bucket; only the leaves that straddle a
// bucket bound are read again from the file. The samples themselves are never
// held: the file is read in chunks of a few MiB while the summary is built.
// Nor is the file held open between calls: a trend of thousands of data files
// would otherwise need a descriptor for each. The file is opened again for
// each call that reads samples, and must then be the file the summary was
// built from (else error 57 naming it).
class DataFileEnvelope {
 public:
  static constexpr int32_t kFanOut = 8;

  // Takes the open data file (closed here; the envelope keeps its path and
  // identity) and its loaded header; raises what the sample decoder raises
  // for a file whose samples cannot be listed.
  DataFileEnvelope(std::unique_ptr<BinaryFile> file, std::shared_ptr<const clsDataHeader> header);

  // Reads every record and builds the summary. After each chunk, progress is
  // told how many samples are done; when it answers false the build stops and
  // false is returned (the summary is then unusable).
  bool Build(const std::function<bool(int64_t samplesDone)>& progress);

  // The built summary as bytes to keep (EnvelopeCache), and the summary
  // taken back from such bytes instead of built: false, and nothing taken,
  // when they do not describe a summary of this file's samples.
  std::string SummaryBody() const;
  bool RestoreSummary(std::string_view body);

  const clsDataHeader& Header() const { return *header_; }
  const SampleDecoder& Decoder() const { return decoder_; }
  const std::string& Path() const { return path_; }
  const FileIdentity& Identity() const { return identity_; }
  int64_t SampleCount() const { return count_; }
  int64_t LeafSize() const { return leafSize_; }
  int64_t Uninitialized() const { return count_ - Totals().Samples; }
  // Memory the summary takes.
  std::size_t SummaryBytes() const;

  BucketStats Totals() const;
  // The least and greatest tick count of the samples that are not
  // uninitialized; meaningless when Totals().Samples is 0.
  int64_t FirstTicks() const;
  int64_t LastTicks() const;
  // Of a periodic file: the tick range its uninitialized samples cover.
  std::optional<std::pair<int64_t, int64_t>> UninitializedSpan() const { return uninitialized_; }

  // How the sums of buckets are taken where a leaf of 2-byte periodic records
  // straddles a bucket's bound: sample by sample in file order (the sums
  // `stats --buckets` prints), or from the sum of the stored values scaled
  // once, as the summary's own nodes take theirs (for callers that show no
  // sums, such as the chart's columns: many times faster). Every other field
  // is the same either way (of equal least or greatest values, the sign of a
  // zero aside).
  enum class Sums { FileOrder, Scaled };
  // The memory a query reads its leaves into and decodes them in. A query
  // takes its own; a caller that queries again and again on several threads
  // (a chart, frame after frame) keeps one for each thread and hands it to
  // each query: memory taken afresh for every query, and given back to the
  // system after it, costs more in page faults than the reads themselves. Its
  // contents are the query's own.
  struct ReadMemory {
    std::vector<std::byte> batch, single;
    std::vector<int64_t> ticks;
    std::vector<double> raw, value;
    std::vector<SampleStatus> status;
  };
  // Adds this file's samples in the index's range to out (one entry per bucket).
  void AddBuckets(const BucketIndex& index, std::vector<BucketStats>& out,
                  Sums sums = Sums::FileOrder, ReadMemory* memory = nullptr) const;
  // Appends the samples that are not uninitialized and lie in [t0, t1], in file
  // order, tagged with fileNo. Stops and returns false once out would hold
  // more than limit samples.
  bool AddSamples(int64_t t0, int64_t t1, std::size_t limit, int32_t fileNo,
                  std::vector<EnvelopeSample>& out, ReadMemory* memory = nullptr) const;
  // Sample n (1 <= n <= SampleCount()), read from the file.
  EnvelopeSample Sample(int64_t n, int32_t fileNo) const;
  // Raises what a read of the file would raise now: 53 when it is gone, 57
  // when it is no longer the file the summary was built from. For what was
  // read of it before and is shown again without reading.
  void CheckFile() const;
  // A number no other envelope made in this run has, so that what was read
  // of one is never taken for another's (made later at the same address).
  uint64_t Serial() const { return serial_; }

 private:
  // A node of the summary: the compact form of a BucketStats plus the tick
  // range of its samples that are not uninitialized.
  struct Node {
    int64_t TMin, TMax;
    double Min, Max, Sum;
    int64_t FirstTicks, LastTicks;
    double FirstValue, LastValue;
    uint32_t Samples, Valid, NA, Gated, NonFinite;
  };
  // A level of nodes, whose pages are first touched by the threads that
  // write its nodes (the build writes every node of a level).
  using Level = std::vector<Node, UnwrittenAllocator<Node>>;
  static Node Compact(const BucketStats& stats, int64_t tMin, int64_t tMax);
  static BucketStats Expand(const Node& node);

  // The data file opened again; raises 57 when it is no longer the same file.
  std::unique_ptr<BinaryFile> Reopen() const;
  // The tick range of the uninitialized samples met while building.
  struct TickSpan {
    int64_t lo = std::numeric_limits<int64_t>::max();
    int64_t hi = std::numeric_limits<int64_t>::min();
    void Take(int64_t l, int64_t h) {
      lo = std::min(lo, l);
      hi = std::max(hi, h);
    }
  };
  static void PeriodicTimes(int64_t t0, int64_t step, int64_t m, int64_t k, BucketStats& stats,
                            int64_t a, int64_t b, double va, double vb, int64_t& tMin,
                            int64_t& tMax, TickSpan& uninitialized);
  void PeriodicEnds(const std::byte* records, int64_t first, int64_t m, int64_t& t0,
                    int64_t& step) const;
  Node SummariseTwoByteLeaf(const std::byte* records, int64_t first, int64_t m, int64_t t0,
                            int64_t step, TickSpan& uninitialized) const;
  Node StoredLeafNode(const StoredLeafStats& r, int64_t m, int64_t k, int64_t t0, int64_t step,
                      TickSpan& uninitialized) const;
  void SummarisePiece(const std::byte* records, int64_t first, int64_t inPiece, Node* nodes,
                      StoredLeafStats* scratch, TickSpan& uninitialized) const;
  static Node Parent(const Node* children, std::size_t n);
  static void MakeParents(const Level& below, std::size_t from, std::size_t to, Level& above);
  void BuildLevels();

  // The query side (DataFileEnvelopeQuery.cpp): the leaves read again from
  // the file, and the walks down the levels.
  class LeafReader;
  class BucketCursor;
  enum class Reach { Outside, Whole, Across };
  static Reach ReachOf(const Node& node, const BucketIndex& bucketIndex, BucketCursor& cursor,
                       int64_t& bucket);
  struct Steps;
  void WalkBuckets(std::size_t level, std::size_t index, const BucketIndex& bucketIndex,
                   BucketCursor& cursor, Steps& steps, const std::function<void()>& apply) const;
  void AddLeaf(int64_t leaf, LeafReader& reader, BucketCursor& cursor,
               std::vector<BucketStats>& out, bool scaledSums) const;
  void AddPeriodicLeaf(const LeafReader& reader, BucketCursor& cursor,
                       std::vector<BucketStats>& out, bool scaledSums) const;
  bool VisitSamples(std::size_t level, std::size_t index, int64_t t0, int64_t t1, std::size_t limit,
                    int32_t fileNo, std::vector<EnvelopeSample>& out, LeafReader& reader) const;

  uint64_t serial_;
  std::string path_;
  FileIdentity identity_;
  std::shared_ptr<const clsDataHeader> header_;
  SampleDecoder decoder_;
  int64_t count_ = 0;
  int64_t leafSize_ = 0;
  std::vector<Level> levels_;  // levels_[0]: the leaves; back(): the root
  std::optional<std::pair<int64_t, int64_t>> uninitialized_;
};
