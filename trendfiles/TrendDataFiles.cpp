#include "TrendDataFiles.h"

#include <charconv>

#include "FileTools.h"
#include "StringTools.h"
#include "clsHST.h"

bool IsHistoryFileName(std::string_view path) {
  std::string extension = FileExtension(path);
  static constexpr std::string_view kHst = "hst";
  if (extension.size() != kHst.size()) return false;
  for (std::size_t i = 0; i < kHst.size(); ++i) {
    if (LowerAscii(extension[i]) != kHst[i]) return false;
  }
  return true;
}

void AppendDataFileName(std::string& out, std::string_view base, int32_t j) {
  char digits[16];
  const std::size_t count =
      static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, j).ptr - digits);
  out.append(base);
  out.push_back('.');
  if (count < 3) out.append(3 - count, '0');
  out.append(digits, count);
}

std::string DataFileName(const std::string& base, int32_t j) {
  std::string name;
  name.reserve(base.size() + 12);
  AppendDataFileName(name, base, j);
  return name;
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
  FolderLookup folder(slash == 0 ? std::string("/") : base.substr(0, slash));
  const std::string_view leafBase = std::string_view(base).substr(slash + 1);
  // Each name is made in one buffer: most of up to 32,767 announced names are
  // only looked up, and a missing one costs no text of its own.
  std::string leaf;
  for (int16_t j = 0; j < nFiles; ++j) {
    leaf.clear();
    AppendDataFileName(leaf, leafBase, j);
    if (folder.RegularFileExists(leaf)) files.push_back({DataFileName(base, j), j});
  }
  return files;
}
