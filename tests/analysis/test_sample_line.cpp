/*
 * Checks that the text made for one sample equals the line the full listing writes for the same
 * record. Each case writes a small trend file, lists it into an in-memory list, then opens it
 * again as an envelope and formats samples 1 to 6 one at a time. The cases cover 2-byte, 8-byte,
 * 12-byte and 16-byte records, with NA, GATED and uninitialized samples among them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BinaryFile.h"
#include "ListSamples.h"
#include "MessageRecorder.h"
#include "SampleLine.h"
#include "TrendEnvelope.h"
#include "TrendFileOpening.h"
#include "TrendWriter.h"

namespace {

using namespace trendwriter;

class RecordingList : public SampleList {
 public:
  void SetVisible(bool) override {}
  bool Visible() const override { return true; }
  void Clear() override { lines.clear(); }
  void AddItem(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

// The hover readout of every sample is the list line the listing writes for it.
TEST(SampleListLine, IsTheListingsLineForEveryKindOfRecord) {
  TempDir dir;
  // In 8-byte values NA and GATED are exact NaN bit patterns, so they are built from bits; an
  // ordinary NaN would not do.
  const double na = DoubleFromBits(kNaBits), gated = DoubleFromBits(kGatedBits);
  const struct {
    int16_t version, historyType;
    std::string records;
  } cases[] = {
      {5, 0, Samples2Bytes({0, 7, -32001, -32002, 32000, 5})},
      {6, 0, Samples8Bytes({1.5, na, gated, -0.25, 1e300, 3})},
      {3, 4,
       Events12Bytes({{7, 1104660000, 123},
                      {-32001, 1104660001, 0},
                      {-32002, 0, 999},
                      {100000, 1104660002, 5},
                      {1, 2, 3},
                      {4, 5, 6}})},
      {4, 4,
       Events16Bytes({{2.5, 127491336001234567},
                      {na, 127491336001230000},
                      {gated, 127491336000000000},
                      {-1, 1},
                      {0, 2},
                      {9, 3}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version * 10 + c.historyType);
    DataHeaderFields h;
    h.Version = c.version;
    h.HistoryType = c.historyType;
    h.EngZero = -50;
    h.EngFull = 150;
    h.sEngUnits = "bar";
    // The same instant, 2005-01-01, in 100 ns ticks since 1601 for versions 4 and 6 and in seconds
    // since 1970 for 3 and 5.
    h.StartTime = (c.version == 4 || c.version == 6) ? 127490112000000000LL : 1104537600;
    // Periodic cases take their limit from here, event cases from 14 - 10; both leave 4 of 6
    // records written.
    h.FilePointer = 4;
    h.StartEvNo = 10;
    h.EndEvNo = 14;  // the last two samples are uninitialized
    const std::string path = dir.Write("LINE.000", DataHeaderBytes(h) + c.records);

    RecordingList list;
    ProgressWindowBase progress;
    QuietMessages quiet;
    {
      BinaryFile file(path);
      const std::shared_ptr<clsDataFile> loaded = LoadTrendFile(path, file, quiet).data;
      int32_t start = 1;
      ListSamples(loaded, list, start, file, false, progress, quiet);
    }
    const auto trend = TrendEnvelope::Open(LoadTrendFile(path, quiet), progress, quiet);
    const DataFileEnvelope& data = *trend->Files()[0];
    // Must stop the test here on a short list, since the loop indexes lines up to 5.
    ASSERT_EQ(list.lines.size(), 6U);
    for (int64_t n = 1; n <= 6; ++n) {
      EXPECT_EQ(SampleListLine(data.Header(), data.Decoder().Kind(), data.Sample(n, 0)),
                list.lines[n - 1]);
    }
  }
}

}  // namespace
