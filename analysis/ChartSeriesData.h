#pragma once

// What the chart reads of a data file for one frame, kept apart from the
// painting so that many series can be read at once: the finite value range
// for the automatic value axis, and the buckets of the pixel columns or, when
// the view holds few samples, the samples themselves with their neighbours
// outside the view.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "BucketStats.h"
#include "ChartTimeAxis.h"
#include "DataFileEnvelope.h"

class ThreadTeam;

// Widens [lo, hi] to the finite least and greatest value of the file's valid
// samples in the view (NaN and infinities are no values).
void AddFiniteRange(const DataFileEnvelope& data, TimeView view, double& lo, double& hi);

// The finite value range [lo, hi] of each file over the view (AddFiniteRange
// onto an empty range: lo > hi where none), the files read on the team's
// threads at once. An error of any is raised once all are done.
std::vector<std::pair<double, double>> FiniteRanges(
    const std::vector<const DataFileEnvelope*>& files, TimeView view, ThreadTeam& team);

struct SeriesSource {
  const DataFileEnvelope* data;
  int32_t fileNo;  // the tag its samples carry
};

struct SeriesDrawing {
  std::vector<BucketStats> buckets;  // one per column
  bool sampled = false;              // then samples holds every sample in view
  std::vector<EnvelopeSample> samples;
  // The valid samples just outside the view that the line goes on to (none
  // where another sample lies between them and the view).
  std::optional<std::pair<int64_t, double>> before, after;
};

// The drawing of one series over the view in `columns` columns; samples are
// taken when there are at most `width` of them.
SeriesDrawing ReadSeriesDrawing(const SeriesSource& source, TimeView view, int64_t columns,
                                int width);

// The same for many series, read on the team's threads at once. Each
// series' columns are read in parts and the parts of all series shared out
// over the threads, so that the threads stay busy to the end, with fewer
// series than threads too (each data file is read through its own positioned
// reads, so they do not disturb each other; the parts of a column bucketing
// give what the whole gives). drawn(i, drawing) is called for each series
// once its drawing is complete, on the thread that completed it. alongside,
// when given, runs first on the calling thread while the other threads read;
// that thread then reads too. An error of any is raised once all are done.
void ReadSeriesDrawings(const std::vector<SeriesSource>& series, TimeView view, int64_t columns,
                        int width, ThreadTeam& team,
                        const std::function<void(std::size_t, SeriesDrawing&)>& drawn,
                        const std::function<void()>& alongside = {});
// The drawings of many series so read.
std::vector<SeriesDrawing> ReadSeriesDrawings(const std::vector<SeriesSource>& series,
                                              TimeView view, int64_t columns, int width,
                                              ThreadTeam& team);
