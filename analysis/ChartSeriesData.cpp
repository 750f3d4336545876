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
                                                    bool before,
                                                    DataFileEnvelope::ReadMemory* memory) {
  if (data.Totals().Samples == 0) return std::nullopt;
  const int64_t edge = before ? view.T0 : view.T1;
  if (before ? data.FirstTicks() >= edge : data.LastTicks() <= edge) return std::nullopt;
  const auto stats = [&](int64_t a, int64_t b) {
    std::vector<BucketStats> one(1);
    if (a <= b)
      data.AddBuckets(BucketIndex(a, b, 1), one, DataFileEnvelope::Sums::FileOrder, memory);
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

using Memory = DataFileEnvelope::ReadMemory;

// The buckets of columns [first, end) of the index's. The columns show no
// sums: they may be taken the faster way.
void AddColumns(const SeriesSource& source, const BucketIndex& index, int64_t first, int64_t end,
                SeriesDrawing& d, Memory* memory) {
  source.data->AddBuckets(index.Part(first, end), d.buckets, DataFileEnvelope::Sums::Scaled,
                          memory);
}

// Once the columns are read: the samples themselves when the view holds few.
void AddSamplesWhenFew(const SeriesSource& source, TimeView view, int width, SeriesDrawing& d,
                       Memory* memory) {
  const DataFileEnvelope& data = *source.data;
  int64_t inView = 0;
  for (const BucketStats& b : d.buckets) inView += b.Samples;
  if (inView <= width && data.AddSamples(view.T0, view.T1, static_cast<std::size_t>(width),
                                         source.fileNo, d.samples, memory)) {
    d.sampled = true;
    d.before = Neighbour(data, view, true, memory);
    d.after = Neighbour(data, view, false, memory);
  }
}

// Reads the series whose drawings are not done yet (done[i] false; their
// drawings empty, of `columns` buckets), in parts shared out over the team's
// threads, and calls drawn for every series, the done ones included (their
// files checked first). memory: one for each thread, or null.
void ReadInto(const std::vector<SeriesSource>& series, TimeView view, int64_t columns, int width,
              ThreadTeam& team, std::vector<SeriesDrawing>& drawings, const std::vector<bool>& done,
              Memory* memory, const std::function<void(std::size_t, SeriesDrawing&)>& drawn,
              const std::function<void()>& alongside) {
  // The tasks: each done series (part -1), then the parts of those read.
  std::vector<std::pair<std::size_t, int64_t>> tasks;
  int64_t reading = 0;
  for (std::size_t i = 0; i < series.size(); ++i) {
    if (done[i]) {
      tasks.emplace_back(i, -1);
    } else {
      ++reading;
    }
  }
  const int64_t workers = team.Threads();
  // Parts per series: about kPartsPerThread per thread in all, none thinner
  // than kLeastPartColumns; one where a single thread reads.
  const int64_t parts =
      workers == 1 || reading == 0
          ? 1
          : std::clamp<int64_t>((kPartsPerThread * workers + reading - 1) / reading, 1,
                                std::max<int64_t>(1, columns / kLeastPartColumns));
  for (std::size_t i = 0; i < series.size(); ++i) {
    for (int64_t part = 0; !done[i] && part < parts; ++part) tasks.emplace_back(i, part);
  }
  const BucketIndex index(view.T0, view.T1, columns);
  std::vector<std::atomic<int64_t>> left(series.size());
  for (auto& l : left) l = parts;
  std::atomic<std::size_t> next{0};
  const auto used =
      static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(tasks.size()), 1, workers));
  team.Run(used, [&](int32_t t) {
    if (t == 0 && alongside) alongside();
    Memory* mine = memory ? memory + t : nullptr;
    for (std::size_t k; (k = next++) < tasks.size();) {
      const auto [i, part] = tasks[k];
      if (part < 0) {
        series[i].data->CheckFile();
        drawn(i, drawings[i]);
        continue;
      }
      AddColumns(series[i], index, columns * part / parts, columns * (part + 1) / parts,
                 drawings[i], mine);
      // The thread that reads a series' last part finishes it.
      if (--left[i] == 0) {
        AddSamplesWhenFew(series[i], view, width, drawings[i], mine);
        drawn(i, drawings[i]);
      }
    }
  });
}

}  // namespace

SeriesDrawing ReadSeriesDrawing(const SeriesSource& source, TimeView view, int64_t columns,
                                int width) {
  SeriesDrawing d;
  d.buckets.resize(static_cast<std::size_t>(columns));
  AddColumns(source, BucketIndex(view.T0, view.T1, columns), 0, columns, d, nullptr);
  AddSamplesWhenFew(source, view, width, d, nullptr);
  return d;
}

void ReadSeriesDrawings(const std::vector<SeriesSource>& series, TimeView view, int64_t columns,
                        int width, ThreadTeam& team,
                        const std::function<void(std::size_t, SeriesDrawing&)>& drawn,
                        const std::function<void()>& alongside) {
  std::vector<SeriesDrawing> drawings(series.size());
  for (SeriesDrawing& d : drawings) d.buckets.resize(static_cast<std::size_t>(columns));
  // Each thread's leaves read into one memory for all its parts.
  std::vector<Memory> memory(static_cast<std::size_t>(team.Threads()));
  ReadInto(series, view, columns, width, team, drawings, std::vector<bool>(series.size()),
           memory.data(), drawn, alongside);
}

std::vector<SeriesDrawing> ReadSeriesDrawings(const std::vector<SeriesSource>& series,
                                              TimeView view, int64_t columns, int width,
                                              ThreadTeam& team) {
  std::vector<SeriesDrawing> out(series.size());
  ReadSeriesDrawings(series, view, columns, width, team,
                     [&](std::size_t i, SeriesDrawing& d) { out[i] = std::move(d); });
  return out;
}

bool SeriesReadings::Take(const Key& key, SeriesDrawing& drawing) {
  const auto it =
      std::find_if(kept_.begin(), kept_.end(),
                   [&](const std::pair<Key, SeriesDrawing>& k) { return k.first == key; });
  if (it == kept_.end()) return false;
  drawing = std::move(it->second);
  kept_.erase(it);
  return true;
}

void SeriesReadings::Spare(SeriesDrawing& drawing, int64_t columns) {
  if (!kept_.empty()) {
    drawing = std::move(kept_.back().second);
    kept_.pop_back();
  }
  // assign and clear keep the memory.
  drawing.buckets.assign(static_cast<std::size_t>(columns), BucketStats{});
  drawing.sampled = false;
  drawing.samples.clear();
  drawing.before.reset();
  drawing.after.reset();
}

void SeriesReadings::Keep(const std::vector<Key>& keys, std::vector<SeriesDrawing>& drawings) {
  kept_.clear();
  for (std::size_t i = 0; i < keys.size() && i < drawings.size(); ++i)
    kept_.emplace_back(keys[i], std::move(drawings[i]));
}

DataFileEnvelope::ReadMemory* SeriesReadings::Memory(std::size_t threads) {
  if (memory_.size() < threads) memory_.resize(threads);
  return memory_.data();
}

void ReadSeriesDrawings(const std::vector<SeriesSource>& series, TimeView view, int64_t columns,
                        int width, ThreadTeam& team, SeriesReadings& readings,
                        const std::function<void(std::size_t, const SeriesDrawing&)>& drawn,
                        const std::function<void()>& alongside) {
  std::vector<SeriesReadings::Key> keys;
  keys.reserve(series.size());
  std::vector<SeriesDrawing> drawings(series.size());
  std::vector<bool> done(series.size());
  for (const SeriesSource& s : series)
    keys.push_back({s.data->Serial(), s.fileNo, view, columns, width});
  for (std::size_t i = 0; i < series.size(); ++i) done[i] = readings.Take(keys[i], drawings[i]);
  for (std::size_t i = 0; i < series.size(); ++i) {
    if (!done[i]) readings.Spare(drawings[i], columns);
  }
  try {
    ReadInto(
        series, view, columns, width, team, drawings, done,
        readings.Memory(static_cast<std::size_t>(team.Threads())),
        [&](std::size_t i, SeriesDrawing& d) { drawn(i, d); }, alongside);
  } catch (...) {
    readings.Forget();
    throw;
  }
  readings.Keep(keys, drawings);
}
