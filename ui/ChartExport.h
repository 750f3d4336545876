#pragma once

#include <QByteArray>
#include <QSize>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ChartPainter.h"
#include "ChartSeries.h"
#include "ChartTimeAxis.h"
#include "MessageSink.h"

// korvane --export-chart FILE... -o OUT.png [--size WxH] [--from TIME --to TIME]:
// the chart of one or more data or history files, every data file its own
// series, drawn offscreen into a PNG, or an SVG when OUT ends in ".svg"; "-o -"
// writes the PNG to standard output. Needs no display. The image is written as
// the CSV export writes its file: the place checked first, then written
// without a name and named when whole.

// True when the viewer's arguments ask for a chart export.
bool IsChartExportCall(int argc, char** argv);
// Runs the export as the whole program: sets up an offscreen application,
// writes the image, prints nothing on success. Exit status 0 done, 1 failed
// (a message on standard error), 2 wrong usage.
int ChartExportMain(int argc, char** argv);

struct ChartExportRequest {
  std::vector<std::string> inputs;
  std::string output;
  QSize size{1600, 500};
  std::optional<int64_t> from, to;  // tick counts
};

// Reads the words after the program name; a wrong one throws
// std::invalid_argument with the message to show.
ChartExportRequest ParseChartExportArgs(const std::vector<std::string>& words);

// The output name that stands for standard output.
inline constexpr const char* kChartToStandardOutput = "-";

enum class ChartImageKind { None, Png, Svg };
// What an image name asks for: .png or .svg in any case; PNG for standard
// output and a name without an extension; None for any other extension.
ChartImageKind ChartImageKindOf(const std::string& output);
// The refusal of a name ChartImageKindOf gives None, with the kinds there are.
std::string UnknownImageKindText(const std::string& output);

// A place the chart must not be written to (a trend file, a folder, a pipe,
// a device, a name of an unknown kind); what() says why, naming it.
class ChartOutputRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Renders and writes the chart; needs a running Qt application. Refuses the
// place with ChartOutputRefused before anything is read; trend errors and
// write errors (61 for a full disk) raise TrendError naming the file, and
// leave an image that stood at the name as it was. False when the chart
// could not be drawn. The readers' messages go to `messages`.
bool WriteChartImage(const ChartExportRequest& request, MessageSink& messages);

// The chart of a scene over a view as the bytes of a PNG or SVG image, drawn
// by the painter the window uses, in the light colours.
QByteArray RenderChartImage(const ChartScene& scene, TimeView view, QSize size,
                            const ChartMarks& marks, ChartImageKind kind);
// The window's Save Chart As: the scene's chart over the view written to
// output as --export-chart writes it, through the same checks (a file of any
// of the scene's trends refused with ChartOutputRefused).
bool SaveChartImage(const ChartScene& scene, TimeView view, QSize size, bool localTime,
                    const std::string& output);
