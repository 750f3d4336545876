/*
 * Draws charts into PNG or SVG bytes and writes them to a file or standard output, for the command
 * line and for a running window. ChartExportMain parses the words, checks the output, starts Qt
 * offscreen and calls WriteChartImage, which loads the inputs into a scene; SaveChartImage starts
 * from a scene that exists already. Both then check the place, render the whole image in memory
 * and only then write, so a drawing that fails touches no output. An empty byte array means that
 * drawing failed.
 */
#include "ChartExport.h"

#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "ChartPainter.h"
#include "DateTimeTools.h"
#include "EnvelopeCache.h"
#include "ExportTarget.h"
#include "FileTools.h"
#include "MessageSink.h"
#include "OutputFile.h"
#include "ProgressWindow.h"
#include "RecordRange.h"
#include "StringTools.h"
#include "TrendEnvelope.h"
#include "TrendError.h"

namespace {

constexpr const char* kUsage =
    "Usage: korvane --export-chart FILE... -o OUT.png|OUT.svg|- [--size WxH] [--from TIME] [--to "
    "TIME]\n"
    "       TIME is ISO 8601 UTC, e.g. 2005-01-01T10:00:00.000Z\n";
// At 4 bytes a pixel, a PNG of 20000 by 20000 already needs 1.6 GB while it is drawn.
constexpr int kMaxSide = 20000;

// The whole text must be a number: "800" gives 800, while "800px" and an empty text give -1, which
// ParseSize refuses as below its minimum.
int ParseInt(std::string_view text) {
  int v = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || ptr != text.data() + text.size() || text.empty()) return -1;
  return v;
}

QSize ParseSize(const std::string& text) {
  // Splits at the first x only, so "800x300x2" leaves "300x2" for the height and is refused.
  const std::size_t x = text.find_first_of("xX");
  if (x != std::string::npos) {
    const int w = ParseInt(std::string_view(text).substr(0, x));
    const int h = ParseInt(std::string_view(text).substr(x + 1));
    if (w >= 100 && h >= 60 && w <= kMaxSide && h <= kMaxSide) return {w, h};
  }
  throw std::invalid_argument("--size takes WxH, 100x60 to 20000x20000, not \"" + text + "\"");
}

}  // namespace

ChartExportRequest ParseChartExportArgs(const std::vector<std::string>& given) {
  // A long option takes its value after "=" too (--size=800x300), as the
  // command-line tool's options do.
  std::vector<std::string> words;
  for (const std::string& word : given) {
    // Only words starting with "--" are split, and only at their first "=", so a file name
    // containing "=" stays whole.
    const std::size_t equals = word.rfind("--", 0) == 0 ? word.find('=') : std::string::npos;
    if (equals == std::string::npos) {
      words.push_back(word);
    } else {
      words.push_back(word.substr(0, equals));
      words.push_back(word.substr(equals + 1));
    }
  }
  ChartExportRequest request;
  bool sawInput = false;
  std::optional<std::string> fromText, toText;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // Steps i past the value, so the loop does not read it again as an option. The value is taken
    // as it stands, which is how "-o -" gets through.
    const auto value = [&]() -> const std::string& {
      if (i + 1 >= words.size()) throw std::invalid_argument(word + " needs a value");
      return words[++i];
    };
    if (word == "--export-chart") {
      request.inputs.push_back(value());
      sawInput = true;
    } else if (sawInput && !word.empty() && word[0] != '-') {
      // Bare words are inputs only once --export-chart has been seen, but they may also follow
      // other options: "--export-chart a -o c.png b" reads a and b.
      request.inputs.push_back(word);
    } else if (word == "-o") {
      request.output = value();
    } else if (word == "--size") {
      request.size = ParseSize(value());
    } else if (word == "--from" || word == "--to") {
      (word == "--from" ? fromText : toText) = value();
    } else {
      throw std::invalid_argument("unknown argument: " + word);
    }
  }
  // Also catches "--export-chart=", which splits into the option and an empty name.
  if (!sawInput ||
      std::ranges::any_of(request.inputs, [](const std::string& in) { return in.empty(); }))
    throw std::invalid_argument("--export-chart needs FILE");
  if (request.output.empty()) throw std::invalid_argument("-o OUT.png or -o OUT.svg is needed");
  if (ChartImageKindOf(request.output) == ChartImageKind::None) {
    throw std::invalid_argument(UnknownImageKindText(request.output));
  }
  // The time range as every command takes it.
  const TimeRangeArgs range = ParseTimeRangeArgs(fromText, toText);
  if (!range.error.empty()) throw std::invalid_argument(range.error);
  // An end that was not given stays unset, and WriteChartImage then uses that end of the whole
  // scene.
  if (fromText) request.from = range.range.From;
  if (toText) request.to = range.range.To;
  return request;
}

ChartImageKind ChartImageKindOf(const std::string& output) {
  if (output == kChartToStandardOutput) return ChartImageKind::Png;
  const std::string name = FileNameOf(output);
  const std::size_t dot = name.rfind('.');
  // No extension: a name without a dot, a hidden name (".chart"), "." and "..".
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return ChartImageKind::Png;
  std::string extension = name.substr(dot + 1);
  // Lowers ASCII letters only, so the result does not depend on the locale; "chart.SVG" counts as
  // svg.
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (extension == "png") return ChartImageKind::Png;
  if (extension == "svg") return ChartImageKind::Svg;
  return ChartImageKind::None;
}

namespace {

// Why the image may not go to the output: it is a file of one of the input
// trends, a folder, a pipe or a device (empty: it may).
std::string OutputRefusal(const std::string& output, const std::vector<std::string>& inputs) {
  // The output is checked against each input in turn, and the first refusal is the one reported.
  for (const std::string& input : inputs) {
    ExportTarget target = CheckExportTarget(output, input);
    if (!target.refusal.empty()) return std::move(target.refusal);
  }
  return {};
}

// Throws ChartOutputRefused if the image may not go there. The kind is checked first, as it needs
// no look at the inputs.
void CheckOutput(const std::string& output, const std::vector<std::string>& inputs) {
  if (ChartImageKindOf(output) == ChartImageKind::None)
    throw ChartOutputRefused(UnknownImageKindText(output));
  if (output == kChartToStandardOutput) return;
  const std::string refusal = OutputRefusal(output, inputs);
  if (!refusal.empty()) throw ChartOutputRefused(refusal);
}

void WriteImageBytes(const std::string& output, const QByteArray& bytes) {
  const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  if (output == kChartToStandardOutput) {
    // Works on a duplicate of the descriptor, so that closing it leaves the process's own standard
    // output open.
    TextFile out(::dup(STDOUT_FILENO), "standard output");
    out.Write(text);
    out.Close();
    return;
  }
  // Written without a name and named when whole, over the image that stood
  // there (the one the user named again); a failure leaves that one as it was.
  OutputFile out(output, ReplaceRule::ReplaceAgreed);
  out.Text().Write(text);
  out.Commit();
}

}  // namespace

// Returns empty bytes when a device, painter or encoder fails, and throws std::bad_alloc when the
// pixel image cannot be allocated.
QByteArray RenderChartImage(const ChartScene& scene, TimeView view, QSize size,
                            const ChartMarks& marks, ChartImageKind kind) {
  const QRect area(QPoint(0, 0), size);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly)) return {};
  if (kind == ChartImageKind::Svg) {
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    svg.setViewBox(area);
    if (scene.TrendCount() > 0)
      svg.setTitle(QFile::decodeName(QByteArray::fromStdString(scene.TrendAt(0)->Path())));
    QPainter painter;
    if (!painter.begin(&svg)) return {};
    PaintChart(painter, area, scene, view, marks, ChartColours::Light());
    // Ended by hand, because the SVG is completed only then and a failure can still be reported.
    // Leaving it to the destructor would be too late for the returned bytes.
    if (!painter.end()) return {};
    return bytes;
  }
  QImage image(size, QImage::Format_RGB32);
  // A null image here means that its pixels could not be allocated; ChartExportMain reports that
  // as out of memory.
  if (image.isNull()) throw std::bad_alloc();
  {
    // The inner block destroys the painter before the image is saved, so the drawing is finished
    // by then.
    QPainter painter(&image);
    PaintChart(painter, area, scene, view, marks, ChartColours::Light());
  }
  if (!image.save(&buffer, "PNG")) return {};
  return bytes;
}

bool SaveChartImage(const ChartScene& scene, TimeView view, QSize size, bool localTime,
                    const std::string& output) {
  std::vector<std::string> inputs;
  inputs.reserve(static_cast<std::size_t>(scene.TrendCount()));
  // The scene's own files serve as the inputs, so the window cannot save a chart over a trend it
  // is showing.
  for (int32_t n = 0; n < scene.TrendCount(); ++n) inputs.push_back(scene.TrendAt(n)->Path());
  CheckOutput(output, inputs);
  ChartMarks marks;
  marks.localTime = localTime;
  const QByteArray bytes = RenderChartImage(scene, view, size, marks, ChartImageKindOf(output));
  if (bytes.isEmpty()) return false;
  WriteImageBytes(output, bytes);
  return true;
}

bool WriteChartImage(const ChartExportRequest& request, MessageSink& messages) {
  // A trend file, a folder, a pipe or a device is refused before anything
  // is read or drawn.
  CheckOutput(request.output, request.inputs);
  ProgressWindowBase quiet;
  ChartScene scene;
  for (const std::string& input : request.inputs) {
    // The trend is shared with the scene, which keeps it alive while the chart is drawn.
    std::shared_ptr<const TrendEnvelope> trend =
        TrendEnvelope::Open(LoadTrendFile(input, messages), quiet, messages,
                            std::chrono::milliseconds{300}, DefaultEnvelopeCacheFolder());
    if (!trend) return false;
    scene.AddTrend(std::move(trend));
  }
  TimeView view = scene.Whole();
  if (request.from) view.T0 = *request.from;
  if (request.to) view.T1 = *request.to;
  // An empty or reversed range, such as a start after the end of the data, becomes the narrowest
  // view from T0 on: a start at tick 1,000,000 ends at 1,050,000. The saturating sum keeps a start
  // near the top of the range from overflowing.
  if (view.T1 <= view.T0) view.T1 = SaturatingAdd(view.T0, kMinViewTicks);
  const QByteArray bytes =
      RenderChartImage(scene, view, request.size, {}, ChartImageKindOf(request.output));
  if (bytes.isEmpty()) return false;
  WriteImageBytes(request.output, bytes);
  return true;
}

std::string UnknownImageKindText(const std::string& output) {
  return "cannot write " + output + ": the chart is written as PNG (.png) or SVG (.svg)";
}

// Looks at every word after the program name, in both spellings that ParseChartExportArgs
// understands.
bool IsChartExportCall(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view word(argv[i]);
    if (word == "--export-chart" || word.rfind("--export-chart=", 0) == 0) return true;
  }
  return false;
}

int ChartExportMain(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  ChartExportRequest request;
  try {
    request = ParseChartExportArgs(words);
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "korvane: %s\n%s", e.what(), kUsage);
    return 2;
  }
  // A place the image must not go is refused before anything else is done.
  if (request.output != kChartToStandardOutput) {
    // The kind of the name was already settled while parsing, so only the place itself is left to
    // check. WriteChartImage checks it again just before loading.
    const std::string refusal = OutputRefusal(request.output, request.inputs);
    if (!refusal.empty()) {
      std::fprintf(stderr, "%s\n", refusal.c_str());
      return 1;
    }
  }
  // The image is drawn offscreen: no display is needed, or used when there is one.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt is shown the program name only, so it does not take the export's words for its own options.
  // It keeps a reference to this count, which must therefore outlive app.
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  StderrMessages messages;
  // Failure is assumed, and only a written image sets 0; the handlers below therefore need only
  // print their message.
  int status = 1;
  try {
    const auto missing = std::ranges::find_if(
        request.inputs, [](const std::string& input) { return !FileExists(input); });
    // Only the first missing input is named, and nothing is loaded or written then.
    if (missing != request.inputs.end()) {
      std::fprintf(stderr, "%s\n", MissingFileMessage(*missing).c_str());
    } else if (WriteChartImage(request, messages)) {
      status = 0;
    } else {
      std::fprintf(stderr, "korvane: could not draw the chart of %s\n",
                   request.inputs.front().c_str());
    }
  } catch (const ChartOutputRefused& e) {
    std::fprintf(stderr, "%s\n", e.what());
  } catch (const TrendError& e) {
    std::fprintf(stderr, "%s\n", e.Message().c_str());
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "korvane: out of memory\n");
  }
  return status;
}
