/*
 * Reads the samples of a time range in two passes over the data files. The first loads every
 * header and finds the span of records to read; the second reopens each file with a non-empty
 * span, decodes it block by block and hands the samples to the visitor. The total is thus known
 * before the first block, and a file that cannot be located raises before the visitor has seen
 * anything. One set of buffers serves all blocks, so a block's pointers hold only until the
 * visitor returns.
 */
#include "RangeSamples.h"

#include <algorithm>
#include <memory>
#include <string>

#include "BinaryFile.h"
#include "ListSamples.h"
#include "TrendEnvelope.h"
#include "clsDataHeader.h"

namespace {

// What the reading pass needs of a data file once its span is known. The file
// itself is closed again, so that a trend of thousands of data files holds one
// open at a time; the pass reopens it as the very file that was located.
struct LocatedFile {
  std::string path;
  FileIdentity identity;
  std::unique_ptr<SampleDecoder> decoder;
  RecordSpan span;
};

LocatedFile Locate(const TrendDataFile& dataFile, const TickRange& range, MessageSink& messages) {
  LocatedFile located;
  BinaryFile file(dataFile.path);
  located.path = dataFile.path;
  located.identity = file.Identity();
  clsDataHeader header;
  header.Load(file, messages);
  // Checked before the decoder is made, so that an unknown history type raises its own error; a
  // header of neither layout goes straight to the decoder's constructor.
  if (IsNarrowLayout(header.Version) || IsWideLayout(header.Version)) {
    if (RecordKindOf(header) == RecordKind::None) {
      throw UnlistableTrendError(UnknownHistoryTypeText(header.HistoryType));
    }
  }
  located.decoder = std::make_unique<SampleDecoder>(header);
  located.span =
      LocateRecords(*located.decoder, file, located.decoder->SampleCount(header.FileSize), range);
  return located;
}

// Keeps the samples whose time the range contains, in order; returns how many.
int64_t KeepInRange(const TickRange& range, int64_t count, int64_t* ticks, double* value,
                    SampleStatus* status) {
  // kept never passes i, so copying down in place overwrites only samples already tested: ticks 5,
  // 20, 30 against a range of 10 to 40 leave 20, 30 in front and return 2.
  int64_t kept = 0;
  for (int64_t i = 0; i < count; ++i) {
    if (!range.Contains(ticks[i])) continue;
    ticks[kept] = ticks[i];
    value[kept] = value[i];
    status[kept] = status[i];
    ++kept;
  }
  return kept;
}

}  // namespace

bool VisitRangeSamples(const std::vector<TrendDataFile>& files, const TickRange& range,
                       MessageSink& messages, const std::function<bool(const RangeBlock&)>& visit,
                       const std::function<bool(int64_t done, int64_t total)>& progress) {
  std::vector<LocatedFile> located;
  int64_t total = 0;
  for (const TrendDataFile& file : files) {
    located.push_back(Locate(file, range, messages));
    total += located.back().span.Count();
  }
  std::vector<std::byte> records;
  std::vector<int64_t> ticks;
  std::vector<double> value;
  std::vector<SampleStatus> status;
  int64_t done = 0;
  for (std::size_t f = 0; f < located.size(); ++f) {
    const LocatedFile& at = located[f];
    if (at.span.First >= at.span.End) continue;
    const BinaryFile file(at.path, at.identity);
    const auto recordSize = static_cast<std::size_t>(at.decoder->RecordSize());
    for (int64_t first = at.span.First; first < at.span.End; first += kRangeBlockSamples) {
      // End is exclusive and the last block is shorter: a span of 100 to 70100 gives 65536
      // records, then 4464 from 65636.
      const int64_t n = std::min(kRangeBlockSamples, at.span.End - first);
      const auto size = static_cast<std::size_t>(n);
      records.resize(size * recordSize);
      ticks.resize(size);
      value.resize(size);
      status.resize(size);
      file.ReadAt(at.decoder->RecordPosition(first), records.data(), records.size());
      at.decoder->Decode(records.data(), first, n, ticks.data(), nullptr, value.data(),
                         status.data());
      const int64_t kept =
          at.span.Filter ? KeepInRange(range, n, ticks.data(), value.data(), status.data()) : n;
      // A block with nothing kept is not shown to the visitor, yet its records count as done
      // below, so progress still reaches the total.
      if (kept > 0 && !visit({f, kept, ticks.data(), value.data(), status.data()})) return false;
      done += n;
      if (progress && !progress(done, total)) return false;
    }
  }
  return true;
}
