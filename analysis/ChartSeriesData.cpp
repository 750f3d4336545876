#include "ChartSeriesData.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "BucketIndex.h"
#include "ThreadTools.h"

namespace {

bool Finite(double v) { return std::isfinite(v); }

// The valid sample nearest before the view (after it) of a data file, when no
// other sample lies between it and the view, so the line goes on to it.
std::optional<std::pair<int64_t, double>> Neighbour(const DataFileEnvelope& data, TimeView view,
                                                    bool before) {
  if (data.Totals().Samples == 0) return std::nullopt;
  const int64_t edge = before ? view.T0 : view.T1;
  if (before ? data.FirstTicks() >= edge : data.LastTicks() <= edge) return std::nullopt;
  const auto stats = [&](int64_t a, int64_t b) {
    std::vector<BucketStats> one(1);
    if (a <= b) data.AddBuckets(BucketIndex(a, b, 1), one);
    return one[0];
  };
  const BucketStats outside =
      before ? stats(data.FirstTicks(), edge - 1) : stats(edge + 1, data.LastTicks());
  if (outside.Valid == 0) return std::nullopt;
  const int64_t t = before ? outside.LastTicks : outside.FirstTicks;
  const double v = before ? outside.LastValue : outside.FirstValue;
  if (!Finite(v)) return std::nullopt;
  const BucketStats between = before ? stats(t + 1, edge - 1) : stats(edge + 1, t - 1);
  if (between.Samples > 0) return std::nullopt;
  return std::pair{t, v};
}

}  // namespace

void AddFiniteRange(const DataFileEnvelope& data, TimeView view, double& lo, double& hi) {
  std::vector<BucketStats> one(1);
  data.AddBuckets(BucketIndex(view.T0, view.T1, 1), one);
  if (one[0].Valid == 0) return;
  if (Finite(one[0].Min) && Finite(one[0].Max)) {
    lo = std::min(lo, one[0].Min);
    hi = std::max(hi, one[0].Max);
    return;
  }
  // A non-finite value among them: the finite ends of finer buckets.
  std::vector<BucketStats> columns(512);
  data.AddBuckets(BucketIndex(view.T0, view.T1, 512), columns);
  for (const BucketStats& b : columns) {
    for (const double v : {b.Min, b.Max, b.FirstValue, b.LastValue}) {
      if (b.Valid > 0 && Finite(v)) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    }
  }
}

std::vector<std::pair<double, double>> FiniteRanges(
    const std::vector<const DataFileEnvelope*>& files, TimeView view) {
  std::vector<std::pair<double, double>> out(
      files.size(),
      {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()});
  std::atomic<std::size_t> next{0};
  const auto workers =
      std::min<std::size_t>(files.size(), static_cast<std::size_t>(AvailableCores()));
  RunOnThreads(static_cast<int32_t>(workers), [&](int32_t) {
    for (std::size_t i; (i = next++) < files.size();)
      AddFiniteRange(*files[i], view, out[i].first, out[i].second);
  });
  return out;
}

SeriesDrawing ReadSeriesDrawing(const SeriesSource& source, TimeView view, int64_t columns,
                                int width) {
  SeriesDrawing d;
  const DataFileEnvelope& data = *source.data;
  d.buckets.resize(static_cast<std::size_t>(columns));
  // The columns show no sums: they may be taken the faster way.
  data.AddBuckets(BucketIndex(view.T0, view.T1, columns), d.buckets,
                  DataFileEnvelope::Sums::Scaled);
  int64_t inView = 0;
  for (const BucketStats& b : d.buckets) inView += b.Samples;
  if (inView <= width && data.AddSamples(view.T0, view.T1, static_cast<std::size_t>(width),
                                         source.fileNo, d.samples)) {
    d.sampled = true;
    d.before = Neighbour(data, view, true);
    d.after = Neighbour(data, view, false);
  }
  return d;
}

std::vector<SeriesDrawing> ReadSeriesDrawings(const std::vector<SeriesSource>& series,
                                              TimeView view, int64_t columns, int width) {
  std::vector<SeriesDrawing> out(series.size());
  const auto workers =
      std::min<std::size_t>(series.size(), static_cast<std::size_t>(AvailableCores()));
  if (workers <= 1) {
    for (std::size_t i = 0; i < series.size(); ++i)
      out[i] = ReadSeriesDrawing(series[i], view, columns, width);
    return out;
  }
  std::atomic<std::size_t> next{0};
  RunOnThreads(static_cast<int32_t>(workers), [&](int32_t) {
    for (std::size_t i; (i = next++) < series.size();)
      out[i] = ReadSeriesDrawing(series[i], view, columns, width);
  });
  return out;
}
