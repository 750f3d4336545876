/*
 * Runs the command line program on small trend files built here and checks how --from and --to
 * narrow its exports and statistics, and how --at picks a page of samples. DataFile builds the
 * bytes, the fixture writes them to its temporary directory, and Run adds the bounds to the
 * arguments. For the table of ranges the expected output comes from the program itself: its whole
 * tidy export is filtered with InRange, or reduced by PlainStats, and compared with the ranged
 * run. Those tests therefore show that a range agrees with the whole output, not that the whole
 * output is right.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "CliFixtures.h"
#include "CliRun.h"
#include "DateTimeTools.h"
#include "IsoTimeText.h"
#include "TestSupport.h"
#include "TrendWriter.h"

namespace {

using clitest::IsoText;
using trendwriter::DataHeaderFields;

constexpr int64_t kSeconds2005 = 1104537600;  // 2005-01-01 00:00:00 GMT
constexpr int64_t kTicks2005 = kTicks1601To1970 + kSeconds2005 * kTicksPerSecond;

// std::getline drops the line end and makes no extra entry for a final newline, so a caller that
// rebuilds the text adds "\n" after each entry.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Versions 5 and 6 select the narrow and the wide records, history types 0 and 4 the periodic and
// the event ones.
struct Kind {
  const char* name;
  int16_t version;
  int16_t historyType;
};
constexpr Kind kKinds[] = {
    {"periodic2", 5, 0}, {"periodic8", 6, 0}, {"event12", 5, 4}, {"event16", 6, 4}};

// Data file `index` of a trend of the kind: eight samples, among them an NA, a
// GATED and (periodic) two uninitialized ones; file 0 from 00:00:00 a second
// apart, file 1 from 00:00:20, its events out of time order.
std::string DataFile(const Kind& kind, int index) {
  DataHeaderFields f = clitest::TankFields(kind.version);
  f.HistoryType = kind.historyType;
  const bool wide = kind.version == 6;
  const int64_t startSecond = kSeconds2005 + 20 * index;
  // The wide header takes its start in ticks since 1601, the narrow one in seconds since 1970.
  // File 1 starts at 20 s, which leaves a gap after the last sample of file 0 at 7 s.
  f.StartTime = wide ? kTicks1601To1970 + startSecond * kTicksPerSecond : startSecond;
  // In a periodic file 8 - 6 = 2 samples lie beyond this pointer: the two uninitialized ones.
  f.FilePointer = 6;
  f.StartEvNo = 1;
  f.EndEvNo = 7;
  std::vector<int64_t> seconds = {0, 1, 2, 3, 4, 5, 6, 7};
  // Only the event branches read these offsets, as a periodic record carries no time of its own.
  // The order still covers each second from 0 to 7 once.
  if (index == 1) seconds = {3, 4, 0, 7, 1, 5, 2, 6};
  const std::vector<int32_t> values = {10, 2000, kNaValue, 30000, kGatedValue, 7, 8, 9};
  std::string records;
  if (kind.historyType == 0) {
    std::vector<int16_t> v2;
    std::vector<double> v8;
    for (int32_t v : values) v2.push_back(static_cast<int16_t>(v));
    for (int32_t v : values) {
      v8.push_back(v == kNaValue      ? trendwriter::DoubleFromBits(trendwriter::kNaBits)
                   : v == kGatedValue ? trendwriter::DoubleFromBits(trendwriter::kGatedBits)
                                      : v * 0.25);
    }
    records = wide ? trendwriter::Samples8Bytes(v8) : trendwriter::Samples2Bytes(v2);
  } else if (wide) {
    std::vector<EventSample16> events;
    for (std::size_t i = 0; i < values.size(); ++i) {
      const double v = values[i] == kNaValue ? trendwriter::DoubleFromBits(trendwriter::kNaBits)
                                             : values[i] * 0.5;
      events.push_back({v, kTicks1601To1970 + (startSecond + seconds[i]) * kTicksPerSecond});
    }
    records = trendwriter::Events16Bytes(events);
  } else {
    std::vector<EventSample12> events;
    for (std::size_t i = 0; i < values.size(); ++i) {
      events.push_back({values[i], static_cast<int32_t>(startSecond + seconds[i]), 0});
    }
    records = trendwriter::Events12Bytes(events);
  }
  return trendwriter::DataHeaderBytes(f) + records;
}

class CliTimeRange : public ::testing::Test {
 protected:
  // TANK1.HST with the two data files of the kind.
  std::string WriteTrend(const Kind& kind) {
    // The names are the same for every kind, so each call replaces the trend before it; a test
    // must finish with one kind before it writes the next.
    dir.Write("TANK1.000", DataFile(kind, 0));
    dir.Write("TANK1.001", DataFile(kind, 1));
    return dir.Write("TANK1.HST", clitest::HistoryBytes(kind.version, 2));
  }

  static CliResult Run(std::vector<std::string> args, const std::string& from,
                       const std::string& to) {
    // An empty bound leaves its option out altogether, which is how an open side of a range
    // reaches the program.
    if (!from.empty()) args.insert(args.end(), {"--from", from});
    if (!to.empty()) args.insert(args.end(), {"--to", to});
    return RunCli(args);
  }

  trendwriter::TempDir dir;
};

struct RangeCase {
  const char* what;
  int64_t from;  // ticks after 2005-01-01; kOpen: not given
  int64_t to;
};
constexpr int64_t kOpen = INT64_MIN;
constexpr int64_t kSecond = kTicksPerSecond;
// Samples lie at 0 to 7 s and at 20 to 27 s. The range from 2 to 5 s holds those at 2, 3 and 4 s;
// the one from 6 to 25 s holds two of file 0 and five of file 1. Equal bounds make a valid range
// without samples, unlike reversed ones.
const RangeCase kRanges[] = {
    {"bounds on samples", 2 * kSecond, 5 * kSecond},
    {"bounds between samples", 2 * kSecond + 10000, 22 * kSecond + 10000},
    {"across both files", 6 * kSecond, 25 * kSecond},
    {"from only", 21 * kSecond, kOpen},
    {"to only", kOpen, 3 * kSecond},
    {"empty", 4 * kSecond, 4 * kSecond},
    {"between samples", 3 * kSecond + 10000, 3 * kSecond + 20000},
    {"before the data", -100 * kSecond, -kSecond},
    {"after the data", 60 * kSecond, 100 * kSecond},
};

std::string TimeArg(int64_t offset) { return offset == kOpen ? "" : IsoText(kTicks2005 + offset); }
// The range is half open: a sample exactly at from is in, one exactly at to is out.
bool InRange(const RangeCase& c, int64_t ticks) {
  return (c.from == kOpen || ticks >= kTicks2005 + c.from) &&
         (c.to == kOpen || ticks < kTicks2005 + c.to);
}

TEST_F(CliTimeRange, ExportsEqualTheWholeExportFiltered) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const std::string hst = WriteTrend(kind);
    const CliResult tidy = RunCli({"export", hst, "--format", "tidy", "-o", "-"});
    const CliResult viewer = RunCli({"export", hst, "-o", "-"});
    ASSERT_EQ(tidy.status, 0) << tidy.err;
    ASSERT_EQ(viewer.status, 0) << viewer.err;
    const std::vector<std::string> tidyLines = Lines(tidy.out);
    // The viewer's CSV ends with one line per ok sample, in the tidy order.
    std::vector<std::string> okTidy;
    for (std::size_t i = 1; i < tidyLines.size(); ++i) {
      if (clitest::CsvFields(tidyLines[i]).back() == "ok") okTidy.push_back(tidyLines[i]);
    }
    const std::vector<std::string> viewerLines = Lines(viewer.out);
    // Keeps the unsigned subtraction below from wrapping when the viewer export is shorter than
    // expected.
    ASSERT_GE(viewerLines.size(), okTidy.size());
    // Whatever precedes the sample lines counts as the head, so its length need not be known here.
    // A range must leave the head unchanged.
    const std::size_t headLines = viewerLines.size() - okTidy.size();

    for (const RangeCase& c : kRanges) {
      SCOPED_TRACE(c.what);
      // The column line is expected even when the range holds no sample.
      std::string expectTidy = tidyLines[0] + "\n";
      for (std::size_t i = 1; i < tidyLines.size(); ++i) {
        if (InRange(c, std::stoll(clitest::CsvFields(tidyLines[i])[1])))
          expectTidy += tidyLines[i] + "\n";
      }
      std::string expectViewer;
      for (std::size_t i = 0; i < headLines; ++i) expectViewer += viewerLines[i] + "\n";
      for (std::size_t i = 0; i < okTidy.size(); ++i) {
        if (InRange(c, std::stoll(clitest::CsvFields(okTidy[i])[1]))) {
          // The viewer lines are matched by position: the i-th ok tidy line supplies the time for
          // the i-th line after the head.
          expectViewer += viewerLines[headLines + i] + "\n";
        }
      }
      const CliResult rangedTidy =
          Run({"export", hst, "--format", "tidy", "-o", "-"}, TimeArg(c.from), TimeArg(c.to));
      EXPECT_EQ(rangedTidy.status, 0) << rangedTidy.err;
      testsupport::ExpectSameText(rangedTidy.out, expectTidy);
      const CliResult rangedViewer =
          Run({"export", hst, "-o", "-"}, TimeArg(c.from), TimeArg(c.to));
      EXPECT_EQ(rangedViewer.status, 0) << rangedViewer.err;
      testsupport::ExpectSameText(rangedViewer.out, expectViewer);
    }
  }
}

// What stats writes for the tidy lines whose time the range holds.
std::string PlainStats(const std::vector<std::string>& tidyLines, const RangeCase& c) {
  int64_t samples = 0, valid = 0, na = 0, gated = 0, nonFinite = 0, uninitialized = 0;
  // Starting from the infinities lets the first finite value replace both; with no valid sample
  // they are never printed.
  double min = INFINITY, max = -INFINITY, sum = 0;
  int64_t first = INT64_MAX, last = INT64_MIN;
  for (std::size_t i = 1; i < tidyLines.size(); ++i) {
    const std::vector<std::string> f = clitest::CsvFields(tidyLines[i]);
    const int64_t ticks = std::stoll(f[1]);
    if (!InRange(c, ticks)) continue;
    // Uninitialized samples have their own count and stay out of the sample total and of the first
    // and last times.
    if (f[6] == "uninitialized") {
      ++uninitialized;
      continue;
    }
    // NA, GATED and non-finite samples count here and move the first and last times, but do not
    // enter min, max or mean.
    ++samples;
    first = std::min(first, ticks);
    last = std::max(last, ticks);
    if (f[6] == "unavailable") ++na;
    if (f[6] == "GATED") ++gated;
    if (f[6] != "ok") continue;
    const double v = std::strtod(f[5].c_str(), nullptr);
    if (!std::isfinite(v)) {
      ++nonFinite;
      continue;
    }
    ++valid;
    min = std::min(min, v);
    max = std::max(max, v);
    sum += v;
  }
  const auto number = [](double v) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
  };
  // A key without a value ends right at its colon, with no trailing space.
  const auto key = [](const char* k, const std::string& v) {
    return std::string(k) + ":" + (v.empty() ? "" : " " + v) + "\n";
  };
  // The caller compares this as one string, so the order of the keys matters too. Testing valid
  // first also avoids dividing by zero for the mean.
  return key("samples", std::to_string(samples)) + key("valid", std::to_string(valid)) +
         key("NA", std::to_string(na)) + key("GATED", std::to_string(gated)) +
         key("nonfinite", std::to_string(nonFinite)) +
         key("uninitialized", std::to_string(uninitialized)) +
         key("min", valid ? number(min) : "") + key("max", valid ? number(max) : "") +
         key("mean", valid ? number(sum / static_cast<double>(valid)) : "") +
         key("first time", samples ? IsoText(first) : "") +
         key("last time", samples ? IsoText(last) : "");
}

TEST_F(CliTimeRange, StatsOfARangeEqualAPlainReductionOfItsSamples) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const std::string hst = WriteTrend(kind);
    const CliResult tidy = RunCli({"export", hst, "--format", "tidy", "-o", "-"});
    ASSERT_EQ(tidy.status, 0) << tidy.err;
    const std::vector<std::string> tidyLines = Lines(tidy.out);
    for (const RangeCase& c : kRanges) {
      SCOPED_TRACE(c.what);
      const CliResult stats = Run({"stats", hst}, TimeArg(c.from), TimeArg(c.to));
      EXPECT_EQ(stats.status, 0) << stats.err;
      EXPECT_EQ(stats.out, PlainStats(tidyLines, c));
    }
  }
}

TEST_F(CliTimeRange, StatsOfARangeHoldingEverySampleAreTheWholeStats) {
  // Beside the trends of every kind, 8-byte values that are not finite: the
  // statistics of a range take them as the whole file's do.
  DataHeaderFields f = clitest::TankFields(6);
  // The header keeps the start time from TankFields, which has to lie within the range used below
  // for that range to hold every sample.
  f.FilePointer = 5;
  const double inf = std::numeric_limits<double>::infinity();
  dir.Write("ODD.000", trendwriter::DataHeaderBytes(f) +
                           trendwriter::Samples8Bytes({2.5, inf, std::nan(""), -inf, 4, 1}));
  // Index 0 stands for the odd file and k for kKinds[k - 1], hence the inclusive upper bound.
  for (std::size_t k = 0; k <= std::size(kKinds); ++k) {
    // The trend of each kind in turn is written over the one before.
    const std::string hst = k == 0 ? dir.PathOf("ODD.000") : WriteTrend(kKinds[k - 1]);
    SCOPED_TRACE(k == 0 ? "not finite" : kKinds[k - 1].name);
    for (const std::vector<std::string>& extra :
         std::vector<std::vector<std::string>>{{}, {"--buckets", "7"}}) {
      std::vector<std::string> args = {"stats", hst};
      args.insert(args.end(), extra.begin(), extra.end());
      const CliResult whole = RunCli(args);
      // From one second before the first trend sample to 60 s, well past the last one at 27 s.
      const CliResult ranged =
          Run(args, IsoText(kTicks2005 - kSecond), IsoText(kTicks2005 + 60 * kSecond));
      EXPECT_EQ(whole.status, 0) << whole.err;
      EXPECT_EQ(ranged.out, whole.out);
    }
  }
}

TEST_F(CliTimeRange, ARangeGivenAsTheListFormAndBadRanges) {
  const std::string hst = WriteTrend(kKinds[0]);
  // 01:00:05 at +01:00 is 00:00:05 GMT, so both forms name the range from 2 to 5 s.
  const CliResult iso = Run({"stats", hst}, "2005-01-01T00:00:02Z", "2005-01-01T01:00:05+01:00");
  const CliResult list = Run({"stats", hst}, "01/01/2005 00:00:02.000", "01/01/2005 00:00:05");
  EXPECT_EQ(iso.status, 0) << iso.err;
  EXPECT_EQ(list.out, iso.out);
  // The samples at 2, 3 and 4 s, the NA and the GATED one included. This fixed count also catches
  // both forms being wrong in the same way.
  EXPECT_NE(list.out.find("samples: 3\n"), std::string::npos) << list.out;

  const CliResult reversed = Run({"export", hst, "-o", "-"}, IsoText(kTicks2005 + 5 * kSecond),
                                 IsoText(kTicks2005 + 2 * kSecond));
  EXPECT_EQ(reversed.status, 2);
  EXPECT_NE(reversed.err.find("--from must lie before --to"), std::string::npos) << reversed.err;
  const CliResult notATime = Run({"stats", hst}, "yesterday", "");
  EXPECT_EQ(notATime.status, 2);
  EXPECT_NE(notATime.err.find("--from takes a time"), std::string::npos) << notATime.err;
}

TEST_F(CliTimeRange, SamplesAtListsThePageOfTheFirstSampleAtOrAfterATime) {
  // 70,000 events two seconds apart: the page of sample 40,000 starts at 32,769.
  std::vector<EventSample12> events;
  for (int32_t n = 1; n <= 70000; ++n) {
    // Event n has the value n and lies 2n seconds after the start, so the last one is at 140,000
    // s.
    events.push_back({n, static_cast<int32_t>(kSeconds2005 + 2 * n), 0});
  }
  DataHeaderFields f = clitest::TankFields(5);
  f.HistoryType = 4;
  f.StartEvNo = 1;
  f.EndEvNo = 1000000;
  const std::string path =
      dir.Write("EV.000", trendwriter::DataHeaderBytes(f) + trendwriter::Events12Bytes(events));
  // Pages hold 32,768 samples, so they start at 1, 32,769 and 65,537. Second 79,999 falls between
  // two events and moves on to sample 40,000 at 80,000 s; second 140,001 has no event at or after
  // it and gives status 1.
  const struct {
    int64_t seconds;
    int status;
    const char* firstLine;
  } cases[] = {
      {80000, 0, "32769. "},  {80000 - 1, 0, "32769. "}, {0, 0, "1. "},
      {140000, 0, "65537. "}, {140001, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    const CliResult page =
        RunCli({"samples", path, "--at", IsoText(kTicks2005 + c.seconds * kSecond)});
    EXPECT_EQ(page.status, c.status) << page.err;
    // For the failing case the prefix is empty and this holds for any output; the status and the
    // error text carry that case.
    EXPECT_EQ(page.out.substr(0, std::string(c.firstLine).size()), c.firstLine);
    if (c.status != 0) {
      EXPECT_NE(page.err.find("No sample of"), std::string::npos);
    }
  }
  EXPECT_EQ(RunCli({"samples", path, "--at", "2005-01-01", "--last"}).status, 2);
}

}  // namespace
