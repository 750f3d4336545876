#include "ChartRangeExport.h"

#include <QFile>
#include <algorithm>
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

QString Name(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

}  // namespace

bool RangeFormatFits(RangeCsvFormat format, const std::string& trendPath) {
  return format == RangeCsvFormat::Tidy || IsHistoryFileName(trendPath);
}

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
                         MessageSink& messages) {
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
      const ExportOutcome outcome = ExportHistoryCsv(request, progress, messages);
      if (outcome == ExportOutcome::Failed)
        return QStringLiteral("The export failed: %1").arg(Name(output));
      return {};
    }
    const OpenedTrend trend = LoadTrendFile(trendPath, messages);
    OutputFile out(output, ReplaceRule::ReplaceAgreed);
    const ListEnding ending =
        WriteTidyCsv(trend, out.Text(), progress, messages, AvailableExportThreads(), range);
    out.Commit();
    progress.Hide();
    if (ending == ListEnding::Cancelled) {
      return QStringLiteral("Export cancelled: %1 holds the lines written before the cancel")
          .arg(Name(output));
    }
    return {};
  } catch (const TrendError& e) {
    progress.Hide();
    return QString::fromStdString(e.Message());
  } catch (const std::bad_alloc&) {
    progress.Hide();
    return QStringLiteral("Out of memory exporting to %1").arg(Name(output));
  }
}
