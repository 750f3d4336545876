/*
 * Exports a tick range of one or more trends to CSV. ExportChartRange refuses unfit formats and
 * targets for the whole set first, then hands each part to ExportTrendRange, which repeats the
 * checks for its own trend because it can also be called alone. From there the viewer format goes
 * through an export request, while the tidy one loads the trend, thins its data files and writes
 * to an OutputFile that has to be committed. Problems travel back as text, and TrendError and
 * bad_alloc are turned into such text.
 */
#include "ChartRangeExport.h"

#include <QFile>
#include <algorithm>
#include <filesystem>
#include <new>

#include "BinaryFile.h"
#include "ExportHistoryCsv.h"
#include "ExportTarget.h"
#include "ExportTidyCsv.h"
#include "OutputFile.h"
#include "ParallelExport.h"
#include "TrendDataFiles.h"
#include "TrendError.h"
#include "TrendFileOpening.h"

namespace {

// The path's bytes are in the file system's encoding, which decodeName reads;
// QString::fromStdString would take them as UTF-8.
QString Name(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// What a cancelled export says: the lines written stand at the output's name,
// or, over an old file, that file was kept.
QString CancelledText(ExportOutcome outcome, const std::string& output) {
  return outcome == ExportOutcome::CancelledOldKept
             ? QStringLiteral("Export cancelled: %1 was left as it was.").arg(Name(output))
             : QStringLiteral(
                   "Export cancelled: %1 holds only the lines written before the cancel.")
                   .arg(Name(output));
}

}  // namespace

bool RangeFormatFits(RangeCsvFormat format, const std::string& trendPath) {
  return format == RangeCsvFormat::Tidy || IsHistoryFileName(trendPath);
}

// Ticks 500 and 200 give From 200 and To 501; 200 twice gives 200 to 201, one tick rather than
// none.
TickRange ClosedTickRange(int64_t a, int64_t b) {
  TickRange range;
  range.From = std::min(a, b);
  const int64_t last = std::max(a, b);
  // The half-open end one past the last tick; the greatest tick is held by
  // the open end.
  range.To = last == TickRange::kOpenTo ? TickRange::kOpenTo : last + 1;
  return range;
}

QString ExportTrendRange(const std::string& trendPath, const std::string& output,
                         RangeCsvFormat format, const TickRange& range, ProgressWindow& progress,
                         MessageSink& messages, const std::vector<int16_t>& files) {
  if (!RangeFormatFits(format, trendPath)) {
    return QStringLiteral("The viewer format is written for history files; %1 is a data file")
        .arg(Name(trendPath));
  }
  const ExportTarget target = CheckExportTarget(output, trendPath);
  if (!target.refusal.empty()) return QString::fromStdString(target.refusal);
  try {
    if (format == RangeCsvFormat::Viewer) {
      BinaryFile file(trendPath);
      ExportRequest request = ExportRequestOf(OpenTrendFile(trendPath, file, messages), output,
                                              ReplaceRule::ReplaceAgreed);
      request.range = range;
      request.files = files;
      const ExportOutcome outcome = ExportHistoryCsv(request, progress, messages);
      // Whatever is neither Failed nor Saved is worded as a cancel, so a new outcome needs its own
      // branch here.
      if (outcome == ExportOutcome::Failed)
        return QStringLiteral("The export failed: %1").arg(Name(output));
      if (outcome != ExportOutcome::Saved) return CancelledText(outcome, output);
      return {};
    }
    OpenedTrend trend = LoadTrendFile(trendPath, messages);
    // A data file taken alone skips this, as its part carries index 0, which selects nothing. For
    // a history with data files 1, 2 and 3, a list of 1 and 3 drops 2 from this local copy.
    if (trend.IsHistory() && !files.empty()) {
      std::erase_if(trend.dataFiles, [&](const TrendDataFile& file) {
        return std::find(files.begin(), files.end(), file.index) == files.end();
      });
    }
    // Made after the trend is loaded: a trend that cannot be read throws before the output is
    // touched.
    OutputFile out(output, ReplaceRule::ReplaceAgreed);
    const ListEnding ending =
        WriteTidyCsv(trend, out.Text(), progress, messages, AvailableExportThreads(), range);
    progress.Hide();
    // CommitCancelled tells which text is true: the lines now stand at the output's name, or the
    // old file does.
    if (ending == ListEnding::Cancelled) {
      // As the viewer format: what was written stays, but never in place of
      // an old file.
      return CancelledText(
          out.CommitCancelled() ? ExportOutcome::Cancelled : ExportOutcome::CancelledOldKept,
          output);
    }
    out.Commit();
    return {};
  } catch (const TrendError& e) {
    progress.Hide();
    return QString::fromStdString(e.Message());
  } catch (const std::bad_alloc&) {
    // The trend and the output are already destroyed here, so their memory is free again for
    // building the message.
    progress.Hide();
    return QStringLiteral("Out of memory exporting to %1").arg(Name(output));
  }
}

std::vector<std::string> RangeExportTargets(const std::string& output,
                                            const std::vector<RangeExportPart>& parts) {
  if (parts.size() == 1) return {output};
  namespace fs = std::filesystem;
  const fs::path out(output);
  const std::string stem = out.stem().string();
  const std::string extension = out.extension().string();
  const auto trendStem = [&](std::size_t i) {
    return fs::path(parts[i].trendPath).stem().string();
  };
  std::vector<std::string> targets;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // The number is the part's place among all parts, not among the namesakes: PLANT, BOILER,
    // PLANT give range-PLANT-1, range-BOILER and range-PLANT-3. The extension brings its own dot,
    // so an output without one gets none.
    std::string name = stem + "-" + trendStem(i);
    for (std::size_t j = 0; j < parts.size(); ++j) {
      if (j != i && trendStem(j) == trendStem(i)) {
        name += "-" + std::to_string(i + 1);
        break;
      }
    }
    targets.push_back((out.parent_path() / (name + extension)).string());
  }
  return targets;
}

QString ExportChartRange(const std::vector<RangeExportPart>& parts, const std::string& output,
                         RangeCsvFormat format, const TickRange& range, ProgressWindow& progress,
                         MessageSink& messages) {
  if (parts.empty()) return QStringLiteral("No series is shown: nothing to export");
  // One unfit part refuses the whole export, rather than stopping it after some CSVs are written.
  for (const RangeExportPart& part : parts) {
    if (!RangeFormatFits(format, part.trendPath)) {
      return QStringLiteral(
                 "The viewer format is written for history files; %1 is a data file (the tidy "
                 "format takes it)")
          .arg(Name(part.trendPath));
    }
  }
  const std::vector<std::string> targets = RangeExportTargets(output, parts);
  // A target derived for one trend could name the file of another, which would then be overwritten
  // before its own turn to be read.
  for (const std::string& target : targets) {
    for (const RangeExportPart& part : parts) {
      const ExportTarget checked = CheckExportTarget(target, part.trendPath);
      if (!checked.refusal.empty()) return QString::fromStdString(checked.refusal);
    }
  }
  // CSVs finished before a failing or cancelled part stay on disk; nothing is rolled back.
  for (std::size_t i = 0; i < parts.size(); ++i) {
    QString problem = ExportTrendRange(parts[i].trendPath, targets[i], format, range, progress,
                                       messages, parts[i].files);
    if (!problem.isEmpty()) return problem;
  }
  return {};
}
