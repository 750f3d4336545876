/*
 * Checks the aligned and tidy CSV exports by running the program on small trend files written for
 * each test. The fixture writes one periodic file and one event history; OkSamples reads their
 * samples back through the tidy export, and PlainAlignedCsv reduces those samples bucket by bucket
 * in the simplest way, giving the text that the aligned export must match. The tidy export is thus
 * the source of the expected values. The other tests cover column names, the row limit, refused
 * arguments, output files and the decimal comma, the last by rewriting the plain CSV.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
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
constexpr int64_t kSecond = kTicksPerSecond;
// Ticks count from 1601, so the seconds since 1970 are scaled to ticks and shifted by the distance
// between the two epochs.
constexpr int64_t kTicks2005 = kTicks1601To1970 + kSeconds2005 * kSecond;

// 8-byte samples every 20 s from 00:00:10: numbers, a NaN and the
// infinities (ok, yet out of mean, min and max), NA and GATED, and the last
// two uninitialized.
std::string PeriodicFile() {
  DataHeaderFields f = clitest::TankFields(6);
  f.SamplePeriodRaw = 20000;
  f.StartTime = kTicks2005 + 10 * kSecond;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> values = {1.5,
                                      2.25,
                                      nan,
                                      -inf,
                                      trendwriter::DoubleFromBits(trendwriter::kNaBits),
                                      4,
                                      trendwriter::DoubleFromBits(trendwriter::kGatedBits),
                                      inf,
                                      0.1,
                                      0.2,
                                      7,
                                      8};
  // Ten of the twelve values count as written, so 7 and 8 must not show up in an export. The last
  // ok sample is 0.2, at 10 + 9 * 20 = 190 s.
  f.FilePointer = static_cast<int32_t>(values.size()) - 2;
  return trendwriter::DataHeaderBytes(f) + trendwriter::Samples8Bytes(values);
}

// 12-byte events out of time order, with equal times, in two data files.
std::string EventFile(const std::vector<std::pair<int32_t, int32_t>>& secondsAndValues) {
  DataHeaderFields f = clitest::TankFields(5);
  f.HistoryType = 4;
  f.StartEvNo = 1;
  // One past the last event: five records starting at number 1 give 6.
  f.EndEvNo = static_cast<int64_t>(secondsAndValues.size()) + 1;
  std::vector<EventSample12> records;
  for (const auto& [s, v] : secondsAndValues) {
    records.push_back({v, static_cast<int32_t>(kSeconds2005 + s), 0});
  }
  return trendwriter::DataHeaderBytes(f) + trendwriter::Events12Bytes(records);
}

// A sample with status ok; its value may still be NaN or infinite.
struct Sample {
  int64_t ticks;
  double value;
};

// to_chars without a precision gives the shortest text that reads back as the same double,
// whatever the locale. It would write "nan" and "inf", so those are spelled out first.
std::string NumberText(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Inf" : "-Inf";
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

// Buckets are counted from 1970 and rounded down. Division in C++ truncates toward zero, so a time
// before 1970 needs the correction: one second before it, with 60 s buckets, gives 0 - 1 = -1.
int64_t BucketOf(int64_t ticks, int64_t interval) {
  const int64_t d = ticks - kTicks1601To1970;
  return d / interval - (d % interval < 0 ? 1 : 0);
}

// The aligned CSV by a plain reduction of each input's ok samples (from its
// tidy CSV), for the aggregates mean,min,max,first,last,count.
std::string PlainAlignedCsv(const std::vector<std::string>& names,
                            const std::vector<std::vector<Sample>>& inputs, int64_t interval,
                            int64_t fromBucket, int64_t toBucket) {
  std::string out = "time";
  for (const std::string& name : names) {
    for (const char* agg : {"mean", "min", "max", "first", "last", "count"}) {
      out += "," + name + "." + agg;
    }
  }
  out += "\n";
  // Both end buckets are included, and a bucket without samples still gets its row, with empty
  // cells and a count of 0.
  for (int64_t b = fromBucket; b <= toBucket; ++b) {
    out += IsoText(kTicks1601To1970 + b * interval);
    for (const std::vector<Sample>& samples : inputs) {
      std::vector<Sample> in;
      for (const Sample& s : samples) {
        if (BucketOf(s.ticks, interval) == b) in.push_back(s);
      }
      double sum = 0, min = INFINITY, max = -INFINITY;
      int finite = 0;
      const Sample* first = nullptr;
      const Sample* last = nullptr;
      for (const Sample& s : in) {
        // The strict comparison here and the >= below settle equal times by input order: the
        // earliest of them is first, the latest is last. With 45 s buckets, the events 1, 2 and 9
        // at 20 s give first 1 and last 9.
        if (!first || s.ticks < first->ticks) first = &s;
        if (!last || s.ticks >= last->ticks) last = &s;
        // A non-finite sample has already been considered for first and last and is counted
        // through in.size(). In the first minute 1.5, 2.25 and NaN give mean 1.875, last NaN and
        // count 3.
        if (!std::isfinite(s.value)) continue;
        ++finite;
        sum += s.value;
        min = std::min(min, s.value);
        max = std::max(max, s.value);
      }
      // finite can be 0 in a bucket that has samples: with 30 s buckets, the -Inf at 70 s stands
      // alone, so mean, min and max are empty while first is -Inf and count is 1.
      out += "," + (finite ? NumberText(sum / finite) : "");
      out += "," + (finite ? NumberText(min) : "");
      out += "," + (finite ? NumberText(max) : "");
      out += "," + (first ? NumberText(first->value) : "");
      out += "," + (last ? NumberText(last->value) : "");
      out += "," + std::to_string(in.size());
    }
    out += "\n";
  }
  return out;
}

class CliAlign : public ::testing::Test {
 protected:
  void SetUp() override {
    periodic = dir.Write("LEVEL.000", PeriodicFile());
    dir.Write("PUMP.000", EventFile({{130, 5}, {20, 1}, {20, 2}, {75, -3}, {20, 9}}));
    dir.Write("PUMP.001", EventFile({{59, 4}, {60, 6}, {250, 8}}));
    // The history's master counts two headers, matching the two data files PUMP.000 and PUMP.001
    // beside it.
    events = dir.Write("PUMP.HST", clitest::HistoryBytes(5, 2));
  }

  // The ok samples of a trend, in file order, from its tidy CSV.
  static std::vector<Sample> OkSamples(const std::string& path) {
    const CliResult tidy = RunCli({"export", path, "--format", "tidy", "-o", "-"});
    EXPECT_EQ(tidy.status, 0) << tidy.err;
    std::vector<Sample> samples;
    std::istringstream in(tidy.out);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
      const std::vector<std::string> f = clitest::CsvFields(line);
      // Field 1 holds the ticks, 5 the value and 6 the status. strtod also takes the NaN, Inf and
      // -Inf tokens, in either case of letters.
      if (f[6] == "ok") samples.push_back({std::stoll(f[1]), std::strtod(f[5].c_str(), nullptr)});
    }
    return samples;
  }

  trendwriter::TempDir dir;
  std::string periodic, events;
};

TEST_F(CliAlign, EqualsAPlainReductionOfTheOkSamples) {
  const std::vector<std::vector<Sample>> inputs = {OkSamples(periodic), OkSamples(events)};
  // The interval stands twice, as text for the program and in ticks for the reduction, and the two
  // must agree: 0.025h is 90 s, and a bare 45 means seconds.
  const struct {
    const char* what;
    const char* interval;
    int64_t intervalTicks;
    int64_t fromSecond, toSecond;  // after 2005; INT64_MIN: not given
  } cases[] = {
      {"whole, 1 min", "1min", 60 * kSecond, INT64_MIN, INT64_MIN},
      {"whole, plain seconds", "45", 45 * kSecond, INT64_MIN, INT64_MIN},
      {"bounds on samples, empty buckets before and after", "60s", 60 * kSecond, -120, 400},
      {"bounds inside buckets", "30s", 30 * kSecond, 25, 131},
      {"a fraction of an hour", "0.025h", 90 * kSecond, 60, 250},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"export",
                                     periodic,
                                     events,
                                     "--align",
                                     c.interval,
                                     "--agg",
                                     "mean,min,max,first,last,count"};
    std::vector<std::vector<Sample>> ranged = inputs;
    // Without bounds, the rows span the samples of both inputs together: from 10 s in the periodic
    // file to 250 s in the events, five rows of one minute.
    int64_t fromBucket = INT64_MAX, toBucket = INT64_MIN;
    for (auto& samples : ranged) {
      std::vector<Sample> kept;
      for (const Sample& s : samples) {
        // The lower bound is inclusive and the upper one exclusive.
        if (c.fromSecond != INT64_MIN && s.ticks < kTicks2005 + c.fromSecond * kSecond) continue;
        if (c.toSecond != INT64_MIN && s.ticks >= kTicks2005 + c.toSecond * kSecond) continue;
        kept.push_back(s);
        fromBucket = std::min(fromBucket, BucketOf(s.ticks, c.intervalTicks));
        toBucket = std::max(toBucket, BucketOf(s.ticks, c.intervalTicks));
      }
      samples = kept;
    }
    // A case gives both bounds or neither, as this test of fromSecond stands for the pair. Given
    // bounds replace the span of the samples: -120 to 400 s by the minute runs from bucket -2 to
    // 6, nine rows.
    if (c.fromSecond != INT64_MIN) {
      args.insert(args.end(), {"--from", IsoText(kTicks2005 + c.fromSecond * kSecond)});
      args.insert(args.end(), {"--to", IsoText(kTicks2005 + c.toSecond * kSecond)});
      fromBucket = BucketOf(kTicks2005 + c.fromSecond * kSecond, c.intervalTicks);
      // The last tick in range is one before the exclusive end; without the - 1, an end of 120 s
      // would add an empty third minute.
      toBucket = BucketOf(kTicks2005 + c.toSecond * kSecond - 1, c.intervalTicks);
    }
    const CliResult aligned = RunCli(args);
    EXPECT_EQ(aligned.status, 0) << aligned.err;
    testsupport::ExpectSameText(
        aligned.out,
        PlainAlignedCsv({"LEVEL", "PUMP"}, ranged, c.intervalTicks, fromBucket, toBucket));
  }
}

TEST_F(CliAlign, NamesRowLimitAndUsage) {
  // Two inputs of one name are told apart by their paths; mean is the default.
  trendwriter::TempDir sub(dir.Path());
  const std::string second = sub.Write("LEVEL.000", PeriodicFile());
  const CliResult twins = RunCli({"export", periodic, second, "--align", "1h"});
  EXPECT_EQ(twins.status, 0) << twins.err;
  EXPECT_EQ(twins.out.substr(0, twins.out.find('\n')),
            "time," + periodic + ".mean," + second + ".mean");

  // 10 s to 190 s at a tick each.
  const CliResult tooMany = RunCli({"export", periodic, "--align", "0.0000001s"});
  EXPECT_EQ(tooMany.status, 1);
  // 180 s at 10000000 ticks a second, plus one because both end buckets have a row.
  EXPECT_NE(tooMany.err.find("would have 1800000001 rows, more than 10000000"), std::string::npos)
      << tooMany.err;
  // Refused before even the column line is written.
  EXPECT_EQ(tooMany.out, "");

  // Usage errors end with status 2, unlike the 1 of a refused export: a space in the interval, a
  // zero interval, an unknown or repeated aggregate, --align with the tidy format, and --agg
  // without --align.
  for (const std::vector<std::string>& wrong : std::vector<std::vector<std::string>>{
           {"export", periodic, "--align", "5 min"},
           {"export", periodic, "--align", "0s"},
           {"export", periodic, "--align", "1min", "--agg", "median"},
           {"export", periodic, "--align", "1min", "--agg", "mean,mean"},
           {"export", periodic, "--align", "1min", "--format", "tidy"},
           {"export", periodic, "--agg", "mean"}}) {
    EXPECT_EQ(RunCli(wrong).status, 2) << wrong[3];
  }

  // An output file goes through the export's guards: a trend file is refused.
  const CliResult ontoTrend = RunCli({"export", periodic, "--align", "1min", "-o", events});
  EXPECT_EQ(ontoTrend.status, 1);
  const std::string out = dir.PathOf("aligned.csv");
  EXPECT_EQ(RunCli({"export", periodic, "--align", "1min", "-o", out}).status, 0);
  // The same command again meets its own earlier output and fails rather than overwrite it.
  EXPECT_EQ(RunCli({"export", periodic, "--align", "1min", "-o", out}).status, 1) << "kept";
}

// With --decimal-comma the tidy and the aligned CSV are the plain ones with
// ";" between the fields and "," in the numbers (the times and the column
// names keep their ".").
TEST_F(CliAlign, TheDecimalCommaOfTheTypedCsvs) {
  // Builds the expected text from the plain CSV: a row "T,1.5,2" becomes "T;1,5;2". Field 0, the
  // time, is left alone because the replacement starts at field 1.
  const auto commaForm = [](const std::string& csv) {
    std::string out;
    std::istringstream lines(csv);
    bool columnLine = true;  // its names keep their "."
    for (std::string line; std::getline(lines, line); columnLine = false) {
      std::vector<std::string> fields = clitest::CsvFields(line);
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
          out += ';';
          if (!columnLine) std::replace(fields[i].begin(), fields[i].end(), '.', ',');
        }
        out += fields[i];
      }
      out += '\n';
    }
    return out;
  };
  // Covers the tidy form of both kinds of trend and the aligned form; plain[2] and plain[3] name
  // the case, so a list needs at least four words.
  for (const std::vector<std::string>& plain : std::vector<std::vector<std::string>>{
           {"export", periodic, "--format", "tidy", "-o", "-"},
           {"export", events, "--format=tidy", "-o", "-"},
           {"export", periodic, events, "--align", "1min", "--agg", "mean,min,first,count"}}) {
    SCOPED_TRACE(plain[2] + " " + plain[3]);
    std::vector<std::string> comma = plain;
    comma.push_back("--decimal-comma");
    const CliResult plainRun = RunCli(plain);
    const CliResult commaRun = RunCli(comma);
    EXPECT_EQ(commaRun.status, 0) << commaRun.err;
    testsupport::ExpectSameText(commaRun.out, commaForm(plainRun.out));
  }
  // The non-finite values as the tokens CSV readers take for numbers.
  const std::string tidy = RunCli({"export", periodic, "--format", "tidy", "-o", "-"}).out;
  // The token stands in both number fields ahead of the status.
  EXPECT_NE(tidy.find(",NaN,NaN,ok\n"), std::string::npos) << tidy;
  EXPECT_NE(tidy.find(",-Inf,-Inf,ok\n"), std::string::npos) << tidy;
  EXPECT_NE(tidy.find(",Inf,Inf,ok\n"), std::string::npos) << tidy;
  // The viewer's format is the one it is.
  EXPECT_EQ(RunCli({"export", dir.PathOf("NONE.HST"), "--decimal-comma"}).status, 2);
}

}  // namespace
