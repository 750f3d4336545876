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

// What a chart that draws frame after frame (a window) keeps of one frame's
// reads for the next: each series' drawing with the view, columns and width
// it was read for, and the memory the reads used. A series whose file, view,
// columns and width are those of its drawing kept is drawn from it again
// instead of being read (its file is still checked as a read would check
// it); the others are read into the memory of the drawings not taken, and
// each thread reads its leaves into memory of its own kept from frame to
// frame, since memory taken afresh for each frame and given back to the
// system after it costs more in page faults than the reads themselves.
class SeriesReadings {
 public:
  // What a drawing was read for: the file (by its envelope's serial number),
  // the tag of its samples, the view, the columns and the width.
  struct Key {
    uint64_t serial = 0;
    int32_t fileNo = 0;
    TimeView view;
    int64_t columns = 0;
    int width = 0;
    bool operator==(const Key&) const = default;
  };
  // Takes the drawing kept under key out into drawing: false when none is.
  bool Take(const Key& key, SeriesDrawing& drawing);
  // Makes drawing an empty one of `columns` buckets, in the memory of a
  // drawing kept and not taken where there is one (ask after every Take).
  void Spare(SeriesDrawing& drawing, int64_t columns);
  // Keeps drawings[i] under keys[i] for the next frame, instead of all kept.
  void Keep(const std::vector<Key>& keys, std::vector<SeriesDrawing>& drawings);
  // Forgets every drawing kept (those of a frame that failed).
  void Forget() { kept_.clear(); }
  // The leaf memory of each of `threads` threads (index by the thread's task).
  DataFileEnvelope::ReadMemory* Memory(std::size_t threads);

 private:
  std::vector<std::pair<Key, SeriesDrawing>> kept_;
  std::vector<DataFileEnvelope::ReadMemory> memory_;
};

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
// The same with what the last frame kept: each series' drawing taken from
// `readings` where it was kept for this view, columns and width, the others
// read; drawn(i, drawing) as above, for each. The drawings are kept in
// `readings` for the next frame.
void ReadSeriesDrawings(const std::vector<SeriesSource>& series, TimeView view, int64_t columns,
                        int width, ThreadTeam& team, SeriesReadings& readings,
                        const std::function<void(std::size_t, const SeriesDrawing&)>& drawn,
                        const std::function<void()>& alongside = {});
