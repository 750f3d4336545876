#pragma once

#include <QSize>
#include <optional>
#include <string>
#include <vector>

#include "ChartAxes.h"

// korvane --export-chart FILE -o OUT.png [--size WxH] [--from TIME --to TIME]:
// the chart of a data or history file drawn offscreen into a PNG, or an SVG
// when OUT ends in ".svg". Needs no display.

// True when the viewer's arguments ask for a chart export.
bool IsChartExportCall(int argc, char** argv);
// Runs the export as the whole program: sets up an offscreen application,
// writes the image, prints nothing on success. Exit status 0 done, 1 failed
// (a message on standard error), 2 wrong usage.
int ChartExportMain(int argc, char** argv);

struct ChartExportRequest {
  std::string input;
  std::string output;
  QSize size{1600, 500};
  std::optional<int64_t> from, to;  // tick counts
};

// Reads the words after the program name; a wrong one throws
// std::invalid_argument with the message to show.
ChartExportRequest ParseChartExportArgs(const std::vector<std::string>& words);

// Renders and writes the chart; needs a running Qt application. Trend errors
// raise; a file that cannot be written gives false.
bool WriteChartImage(const ChartExportRequest& request);
