#include "TrendFileOpening.h"

#include "HeaderReports.h"
#include "MessageBoxes.h"
#include "TrendError.h"

namespace {

std::string HistoryReport(const clsHST& hst) {
  std::string report = MasterHeaderReport(*hst.MasterHeader());
  if (hst.MasterHeader()->nFiles < 1) {
    MsgBox(kCorruptFileCountMessage, MsgButtons::Ok, MsgIcon::Error);
    return report;
  }
  // Every header the reader loaded is reported, those counted in by AddOn too.
  for (int32_t index = 0; index < hst.HstHeaderCount(); ++index) {
    report += FileHeaderReport(*hst.HstHeader(index), index);
  }
  return report;
}

}  // namespace

OpenedTrend LoadTrendFile(const std::string& path, BinaryFile& file) {
  return NamingFile(path, [&] {
    OpenedTrend trend;
    trend.path = path;
    if (IsHistoryFileName(path)) {
      trend.history = std::make_shared<clsHST>();
      trend.history->Load(file);
      trend.dataFiles = PresentDataFiles(path, *trend.history);
    } else {
      trend.data = std::make_shared<clsDataFile>();
      trend.data->Load(file);
      trend.dataFiles.push_back({path, 0});
    }
    return trend;
  });
}

OpenedTrend LoadTrendFile(const std::string& path) {
  BinaryFile file(path);
  return LoadTrendFile(path, file);
}

OpenedTrend OpenTrendFile(const std::string& path, BinaryFile& file) {
  OpenedTrend trend = LoadTrendFile(path, file);
  trend.report = NamingFile(path, [&] {
    return trend.IsHistory() ? HistoryReport(*trend.history)
                             : DataHeaderReport(*trend.data->header());
  });
  return trend;
}
