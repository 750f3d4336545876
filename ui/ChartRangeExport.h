#pragma once

#include <QString>
#include <string>

#include "MessageSink.h"
#include "ProgressWindow.h"
#include "RecordRange.h"

// Export Range from the chart: the samples of a trend whose times lie in a
// range, as the command-line export writes them with --from and --to, through
// the same checks (a file of the trend, a folder, a pipe or a device refused
// before anything is read) and the same output file (named when whole, an old
// file kept when the export fails).

enum class RangeCsvFormat { Viewer, Tidy };

// The viewer format exists for history files only.
bool RangeFormatFits(RangeCsvFormat format, const std::string& trendPath);

// Writes the CSV; shows the progress on `progress` and the export's messages
// on `messages`. Returns the message of a
// failure (empty when written; "cancelled" cases keep the lines written, as
// the window's Save does, and say so).
QString ExportTrendRange(const std::string& trendPath, const std::string& output,
                         RangeCsvFormat format, const TickRange& range, ProgressWindow& progress,
                         MessageSink& messages);

// The tick range from a to b, both included, in either order.
TickRange ClosedTickRange(int64_t a, int64_t b);
