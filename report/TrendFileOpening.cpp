#include "TrendFileOpening.h"

#include "ExportHistoryCsv.h"
#include "FileTools.h"
#include "HeaderReports.h"
#include "MessageBoxes.h"
#include "StringTools.h"

std::shared_ptr<clsHST> CurrentHst;
std::shared_ptr<clsDataFile> CurrentDataFile;

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Replaces both current objects, so that nothing of an earlier file survives,
// then loads the one the name calls for. True for a history file.
bool LoadCurrentObjects(const std::string& Path, BinaryFile& FileNo) {
  CurrentHst = std::make_shared<clsHST>();
  CurrentDataFile = std::make_shared<clsDataFile>();
  if (IsHistoryFileName(Path)) {
    CurrentHst->Load(FileNo);
    return true;
  }
  CurrentDataFile->Load(FileNo);
  return false;
}

std::string HistoryReport(const clsHST& hst) {
  std::string report = MasterHeaderReport(*hst.MasterHeader());
  if (hst.MasterHeader()->nFiles < 1) {
    MsgBox(kCorruptFileCountMessage, MsgButtons::Ok, MsgIcon::Error);
    return report;
  }
  // Every header the reader loaded is reported, those counted in by AddOn too.
  for (int32_t Index = 0; Index < hst.HstHeaderCount(); ++Index) {
    report += FileHeaderReport(*hst.HstHeader(Index), Index);
  }
  return report;
}

}  // namespace

bool IsHistoryFileName(std::string_view Path) {
  std::string extension = FileExtension(Path);
  static constexpr std::string_view kHst = "hst";
  if (extension.size() != kHst.size()) return false;
  for (std::size_t i = 0; i < kHst.size(); ++i) {
    if (LowerAscii(extension[i]) != kHst[i]) return false;
  }
  return true;
}

std::string DescribeTrendFile(const std::string& Path, BinaryFile& FileNo) {
  if (LoadCurrentObjects(Path, FileNo)) return HistoryReport(*CurrentHst);
  return DataHeaderReport(*CurrentDataFile->header());
}

std::vector<TrendDataFile> PresentDataFiles(const std::string& historyPath, const clsHST& hst) {
  std::vector<TrendDataFile> files;
  const std::string base = StripExtension(historyPath);
  const int16_t nFiles = hst.MasterHeader()->nFiles;
  for (int16_t j = 0; j < nFiles; ++j) {
    std::string name = DataFileName(base, j);
    // The derived name is a name, not a pattern.
    if (RegularFileExists(name)) files.push_back({std::move(name), j});
  }
  return files;
}

std::vector<TrendDataFile> TrendDataFiles(const std::string& trendPath) {
  if (!IsHistoryFileName(trendPath)) return {{trendPath, 0}};
  clsHST hst;
  BinaryFile file(trendPath);
  hst.Load(file);
  return PresentDataFiles(trendPath, hst);
}

void LoadTrendFile(const std::string& Path, BinaryFile& FileNo) {
  LoadCurrentObjects(Path, FileNo);
}
