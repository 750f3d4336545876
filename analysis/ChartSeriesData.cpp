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
    const std::vector<const DataFileEnvelope*>& files, TimeView view, ThreadTeam& team) {
  std::vector<std::pair<double, double>> out(
      files.size(),
      {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()});
  std::atomic<std::size_t> next{0};
  const auto workers =
      std::min<std::size_t>(files.size(), static_cast<std::size_t>(team.Threads()));
  team.Run(static_cast<int32_t>(workers), [&](int32_t) {
    for (std::size_t i; (i = next++) < files.size();)
      AddFiniteRange(*files[i], view, out[i].first, out[i].second);
  });
  return out;
}

namespace {

// Parts a thread is given of all series' columns, about: enough that one
// slower part or a late start of the calling thread leaves little idle time
// at the end. A part holds at least kLeastPartColumns columns, since each
// opens its data file again and walks its summary from the root.
constexpr int64_t kPartsPerThread = 4;
constexpr int64_t kLeastPartColumns = 64;

// The buckets of columns [first, end) of the index's. The columns show no
// sums: they may be taken the faster way.
void AddColumns(const SeriesSource& source, const BucketIndex& index, int64_t first, int64_t end,
                SeriesDrawing& d) {
  source.data->AddBuckets(index.Part(first, end), d.buckets, DataFileEnvelope::Sums::Scaled);
}

// Once the columns are read: the samples themselves when the view holds few.
void AddSamplesWhenFew(const SeriesSource& source, TimeView view, int width, SeriesDrawing& d) {
  const DataFileEnvelope& data = *source.data;
  int64_t inView = 0;
  for (const BucketStats& b : d.buckets) inView += b.Samples;
  if (inView <= width && data.AddSamples(view.T0, view.T1, static_cast<std::size_t>(width),
                                         source.fileNo, d.samples)) {
    d.sampled = true;
    d.before = Neighbour(data, view, true);
    d.after = Neighbour(data, view, false);
  }
}

}  // namespace

SeriesDrawing ReadSeriesDrawing(const SeriesSource& source, TimeView view, int64_t columns,
                                int width) {
  SeriesDrawing d;
  d.buckets.resize(static_cast<std::size_t>(columns));
  AddColumns(source, BucketIndex(view.T0, view.T1, columns), 0, columns, d);
  AddSamplesWhenFew(source, view, width, d);
  return d;
}

void ReadSeriesDrawings(const std::vector<SeriesSource>& series, TimeView view, int64_t columns,
                        int width, ThreadTeam& team,
                        const std::function<void(std::size_t, SeriesDrawing&)>& drawn,
                        const std::function<void()>& alongside) {
  const auto count = static_cast<int64_t>(series.size());
  const int64_t workers = team.Threads();
  // Parts per series: about kPartsPerThread per thread in all, none thinner
  // than kLeastPartColumns; one where a single thread reads.
  const int64_t parts =
      workers == 1 || count == 0
          ? 1
          : std::clamp<int64_t>((kPartsPerThread * workers + count - 1) / count, 1,
                                std::max<int64_t>(1, columns / kLeastPartColumns));
  const BucketIndex index(view.T0, view.T1, columns);
  std::vector<SeriesDrawing> drawings(series.size());
  for (SeriesDrawing& d : drawings) d.buckets.resize(static_cast<std::size_t>(columns));
  std::vector<std::atomic<int64_t>> left(series.size());
  for (auto& l : left) l = parts;
  std::atomic<int64_t> next{0};
  const auto work = [&] {
    for (int64_t task; (task = next++) < count * parts;) {
      const auto i = static_cast<std::size_t>(task / parts);
      const int64_t part = task % parts;
      AddColumns(series[i], index, columns * part / parts, columns * (part + 1) / parts,
                 drawings[i]);
      // The thread that reads a series' last part finishes it.
      if (--left[i] == 0) {
        AddSamplesWhenFew(series[i], view, width, drawings[i]);
        drawn(i, drawings[i]);
      }
    }
  };
  const auto used = static_cast<int32_t>(std::clamp<int64_t>(count * parts, 1, workers));
  team.Run(used, [&](int32_t t) {
    if (t == 0 && alongside) alongside();
    work();
  });
}

std::vector<SeriesDrawing> ReadSeriesDrawings(const std::vector<SeriesSource>& series,
                                              TimeView view, int64_t columns, int width,
                                              ThreadTeam& team) {
  std::vector<SeriesDrawing> out(series.size());
  ReadSeriesDrawings(series, view, columns, width, team,
                     [&](std::size_t i, SeriesDrawing& d) { out[i] = std::move(d); });
  return out;
}
