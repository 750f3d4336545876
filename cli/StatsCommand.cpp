/*
 * Computes sample counts, extremes, mean and time range of trend files and prints them as a
 * key-and-value summary or as one CSV row per time bucket. RunStats checks the options first, then
 * hands each path to WriteStats, with TrendEnvelope for the whole time range and RangeStats for a
 * limited one. Both types answer the same calls, such as Totals, FirstTicks and Buckets, so the
 * text templates serve either. The output is built in memory and written only after the trend has
 * been opened and the progress line hidden.
 */
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "BucketIndex.h"
#include "Commands.h"
#include "DataFileProblems.h"
#include "DoubleText.h"
#include "EnvelopeCache.h"
#include "IsoTimeText.h"
#include "RangeStats.h"
#include "StringTools.h"
#include "TerminalProgress.h"
#include "TrendEnvelope.h"
#include "TrendFileOpening.h"

namespace {

// WriteIsoTimeText returns the end of what it wrote, so the length is the distance from the
// buffer's start and no terminator is relied on.
void AppendIsoTime(std::string& out, int64_t ticks) {
  char text[kIsoTimeTextSize];
  out.append(text, static_cast<std::size_t>(WriteIsoTimeText(text, ticks) - text));
}

// The limit is spelled out again in the message of ParseBucketCount and in the usage text of the
// stats command; all three change together.
constexpr int64_t kMaxBuckets = 100'000;

// The result is at least 1, which leaves 0 free for RunStats to mean that no buckets were asked
// for.
int64_t ParseBucketCount(const std::string& text) {
  const std::optional<int64_t> n = WholeNumberIn(text, 1, kMaxBuckets);
  if (!n) {
    throw UsageError("--buckets takes a whole number from 1 to 100000, not \"" + text + "\"");
  }
  return *n;
}

// min, max and mean over the valid samples (finite values); nothing when there is none.
void AppendValueColumns(std::string& out, const BucketStats& stats, const char* separator) {
  // The two separators keep the column count: a bucket of 5 samples with none valid ends in
  // "5,0,,,".
  if (stats.Valid == 0) {
    out += separator;
    out += separator;
    return;
  }
  AppendShortestDoubleText(out, stats.Min);
  out += separator;
  AppendShortestDoubleText(out, stats.Max);
  out += separator;
  AppendShortestDoubleText(out, stats.Mean());
}

// An empty value still gets its line, as "min:" without a trailing blank, so a reader finds the
// same keys in every summary.
void AppendKey(std::string& out, const char* key, const std::string& value) {
  out += key;
  out += ':';
  if (!value.empty()) {
    out += ' ';
    out += value;
  }
  out += '\n';
}

template <class Stats>
std::string SummaryText(const Stats& trend) {
  const BucketStats totals = trend.Totals();
  std::string out;
  AppendKey(out, "samples", IntegerText(totals.Samples));
  AppendKey(out, "valid", IntegerText(totals.Valid));
  AppendKey(out, "NA", IntegerText(totals.NA));
  AppendKey(out, "GATED", IntegerText(totals.Gated));
  AppendKey(out, "nonfinite", IntegerText(totals.NonFinite));
  AppendKey(out, "uninitialized", IntegerText(trend.Uninitialized()));
  std::string min, max, mean;
  // Without a valid sample the three texts stay empty. The times below have a condition of their
  // own, so a trend holding only NA samples shows its time range but no min, max or mean.
  if (totals.Valid > 0) {
    AppendShortestDoubleText(min, totals.Min);
    AppendShortestDoubleText(max, totals.Max);
    AppendShortestDoubleText(mean, totals.Mean());
  }
  AppendKey(out, "min", min);
  AppendKey(out, "max", max);
  AppendKey(out, "mean", mean);
  std::string first, last;
  if (totals.Samples > 0) {
    AppendIsoTime(first, trend.FirstTicks());
    AppendIsoTime(last, trend.LastTicks());
  }
  AppendKey(out, "first time", first);
  AppendKey(out, "last time", last);
  return out;
}

// Without a sample that is not uninitialized there is no time range to split:
// every row has no bounds and no values.
template <class Stats>
std::string BucketsCsv(const Stats& trend, int64_t n) {
  std::string out = "from,to,samples,valid,min,max,mean\n";
  // Each placeholder row has the seven fields of the heading, and n rows are written, so the row
  // count matches --buckets here too.
  if (trend.Totals().Samples == 0) {
    for (int64_t i = 0; i < n; ++i) out += ",,0,0,,,\n";
    return out;
  }
  const int64_t t0 = trend.FirstTicks(), t1 = trend.LastTicks();
  // The index gives the printed bounds and Buckets gives the counts; both must get the same t0, t1
  // and n, or rows would show figures under the wrong times.
  const BucketIndex index(t0, t1, n);
  const std::vector<BucketStats> buckets = trend.Buckets(t0, t1, n);
  for (int64_t i = 0; i < n; ++i) {
    const BucketStats& b = buckets[static_cast<std::size_t>(i)];
    AppendIsoTime(out, index.Start(i));
    out += ',';
    // The end of bucket i is the start of bucket i + 1, so adjoining rows share a bound; the last
    // row asks for Start(n).
    AppendIsoTime(out, index.Start(i + 1));
    out += ',';
    out += IntegerText(b.Samples);
    out += ',';
    out += IntegerText(b.Valid);
    out += ',';
    AppendValueColumns(out, b, ",");
    out += '\n';
  }
  return out;
}

// The summaries kept between runs unless --no-cache (or KORVANE_CACHE=off).
std::unique_ptr<TrendEnvelope> OpenStats(const OpenedTrend& trend, const TickRange&,
                                         ProgressWindow& progress, MessageSink& messages,
                                         bool useCache, TrendEnvelope*) {
  return TrendEnvelope::Open(trend, progress, messages, std::chrono::milliseconds{300},
                             useCache ? DefaultEnvelopeCacheFolder() : std::string());
}
// Of a range: only its samples are read.
std::unique_ptr<RangeStats> OpenStats(const OpenedTrend& trend, const TickRange& range,
                                      ProgressWindow& progress, MessageSink& messages, bool,
                                      RangeStats*) {
  return RangeStats::Open(trend.dataFiles, range, progress, messages);
}

template <class Stats>
int WriteStats(const std::string& path, int64_t n, const TickRange& range, bool useCache,
               TerminalProgressWindow& progress, MessageSink& messages) {
  const OpenedTrend opened = LoadTrendFile(path, messages);
  // Data files that add fewer samples than announced are named; the counts
  // are of what there is.
  for (const DataFileProblem& problem : HistoryDataFileProblems(opened)) {
    WriteStderrLine(ProblemText(problem));
  }
  std::unique_ptr<Stats> trend;
  try {
    // The null pointer carries only a type: it selects the OpenStats overload that returns the
    // wanted Stats.
    trend = OpenStats(opened, range, progress, messages, useCache, static_cast<Stats*>(nullptr));
  } catch (const UnlistableTrendError& e) {
    progress.Hide();
    WriteStderrLine(e.Description() + ": " + path);
    return kExitFailure;
  }
  progress.Hide();
  // A null result means the opening was cancelled, unlike the exception above, which means the
  // trend cannot be listed.
  if (!trend) {
    WriteStderrLine("Stats cancelled.");
    return kExitCancelled;
  }
  WriteStdout(n > 0 ? BucketsCsv(*trend, n) : SummaryText(*trend));
  return kExitOk;
}

}  // namespace

// Counts, least, greatest and mean value and the time range of the samples of
// each data or history file given, whole or in time buckets.
int RunStats(const ParsedArgs& args, MessageSink& messages) {
  if (args.positional.empty()) throw UsageError("stats takes a FILE");
  const std::optional<std::string> buckets = args.Value("--buckets");
  const int64_t n = buckets ? ParseBucketCount(*buckets) : 0;
  const TickRange range = TimeRangeOption(args);
  const bool useCache = !args.Has("--no-cache");

  InstallInterruptHandler();
  // The second argument says that stats writes to standard output, so no progress line is drawn
  // when that is a terminal. The one window serves all files in turn.
  TerminalProgressWindow progress(ProgressLineWanted(args.quiet, true));
  return ForEachFile(
      args.positional, messages, [&](const std::string& path, MessageSink& aboutFile) {
        return range.IsWhole()
                   ? WriteStats<TrendEnvelope>(path, n, range, useCache, progress, aboutFile)
                   : WriteStats<RangeStats>(path, n, range, useCache, progress, aboutFile);
      });
}
