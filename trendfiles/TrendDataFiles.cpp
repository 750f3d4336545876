#include "TrendDataFiles.h"

#include "FileTools.h"
#include "StringTools.h"
#include "clsHST.h"

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool IsHistoryFileName(std::string_view path) {
  std::string extension = FileExtension(path);
  static constexpr std::string_view kHst = "hst";
  if (extension.size() != kHst.size()) return false;
  for (std::size_t i = 0; i < kHst.size(); ++i) {
    if (LowerAscii(extension[i]) != kHst[i]) return false;
  }
  return true;
}

std::string DataFileName(const std::string& base, int32_t j) {
  std::string digits = IntegerText(j);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return base + "." + digits;
}

std::vector<TrendDataFile> PresentDataFiles(const std::string& historyPath, const clsHST& hst) {
  std::vector<TrendDataFile> files;
  const std::string base = StripExtension(historyPath);
  const int16_t nFiles = hst.MasterHeader()->nFiles;
  // The names are looked up in their folder, which is found once. The derived
  // name is a name, not a pattern: "Tank[1].001" is never Tank1.001.
  const std::size_t slash = base.rfind('/');
  if (nFiles <= 0) return files;
  if (slash == std::string::npos || slash + 1 == base.size()) {
    for (int16_t j = 0; j < nFiles; ++j) {
      std::string name = DataFileName(base, j);
      if (RegularFileExists(name)) files.push_back({std::move(name), j});
    }
    return files;
  }
  const FolderLookup folder(slash == 0 ? std::string("/") : base.substr(0, slash));
  const std::string leafBase = base.substr(slash + 1);
  for (int16_t j = 0; j < nFiles; ++j) {
    const std::string leaf = DataFileName(leafBase, j);
    if (folder.RegularFileExists(leaf)) files.push_back({base.substr(0, slash + 1) + leaf, j});
  }
  return files;
}
