#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "MessageSink.h"
#include "ProgressWindow.h"
#include "RecordRange.h"

// Export Range from the chart: the samples of the shown series whose times lie
// in a range, as the command-line export writes them with --from and --to,
// through the same checks (a file of any trend of the chart, a folder, a pipe
// or a device refused before anything is read) and the same output file
// (named when whole, an old file kept when the export fails).
//
// A CSV holds one trend (the tidy format's file column numbers the data files
// of one trend), so a chart of several trends is written as one CSV per trend
// that has a shown series, each named after the output and its trend (see
// RangeExportTargets).

enum class RangeCsvFormat { Viewer, Tidy };

// The viewer format exists for history files only.
bool RangeFormatFits(RangeCsvFormat format, const std::string& trendPath);

// One trend's part of the export: its file and the history file indexes of its
// data files to write (0 for a data file taken alone).
struct RangeExportPart {
  std::string trendPath;
  std::vector<int16_t> files;
};

// The CSV of each part: `output` itself for one part; for several, output's
// stem, "-", the trend file's stem (and "-N", N its place from 1, where two
// trends share a stem) and output's extension: range.csv gives
// range-PLANT.csv and range-BOILER.csv.
std::vector<std::string> RangeExportTargets(const std::string& output,
                                            const std::vector<RangeExportPart>& parts);

// Writes the CSV of every part to its target, in order, after checking every
// target against every trend; a failure or a cancel ends it there. Shows the
// progress on `progress` and the export's messages on `messages`. Returns the
// message of a failure or a cancel (empty when all were written); the viewer format is refused
// before anything is written when a part is a data file taken alone.
QString ExportChartRange(const std::vector<RangeExportPart>& parts, const std::string& output,
                         RangeCsvFormat format, const TickRange& range, ProgressWindow& progress,
                         MessageSink& messages);

// Writes the CSV; shows the progress on `progress` and the export's messages
// on `messages`. Returns the message of a failure, or of a cancel (empty when
// written). A cancel, as the window's Save, keeps an old file that stood at
// the output's name, and otherwise leaves the lines written so far there.
// The data files of `files` alone when it is not empty.
QString ExportTrendRange(const std::string& trendPath, const std::string& output,
                         RangeCsvFormat format, const TickRange& range, ProgressWindow& progress,
                         MessageSink& messages, const std::vector<int16_t>& files = {});

// The tick range from a to b, both included, in either order.
TickRange ClosedTickRange(int64_t a, int64_t b);
