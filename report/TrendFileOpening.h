#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "BinaryFile.h"
#include "clsDataFile.h"
#include "clsHST.h"

// The history file and data file loaded by the last DescribeTrendFile; the
// listing engine reads the samples of CurrentDataFile.
extern std::shared_ptr<clsHST> CurrentHst;
extern std::shared_ptr<clsDataFile> CurrentDataFile;

// Loads the open trend file by its name's extension ("hst" in any case: a
// history file; anything else: a data file) and returns its header report.
std::string DescribeTrendFile(const std::string& Path, BinaryFile& FileNo);

// Replaces and loads the current objects exactly as DescribeTrendFile does, but
// builds no report: the export loads each data file this way, so that a field
// the report cannot show (a rejected Format, a time outside the calendar) does
// not stop the export. Failures of the loading itself still raise. The message
// about a history file with "# Files" below 1 belongs to its report and is not
// shown here.
void LoadTrendFile(const std::string& Path, BinaryFile& FileNo);

// True when the name's extension is "hst" in any case (the text after the last
// "." of the whole path, as FileExtension takes it).
bool IsHistoryFileName(std::string_view Path);

// One data file of a trend: its path and its number j (TANK.007: 7; 0 for a
// data file taken alone).
struct TrendDataFile {
  std::string path;
  int16_t index;
};

// The data files of a loaded history file that exist now, in file order: those
// of its nFiles that the export reads.
std::vector<TrendDataFile> PresentDataFiles(const std::string& historyPath, const clsHST& hst);
// The data files of a trend file: PresentDataFiles for a history file (loaded
// here; its failures raise), else the data file itself.
std::vector<TrendDataFile> TrendDataFiles(const std::string& trendPath);

// The message shown for a history file whose master header counts fewer than
// one file.
inline constexpr const char* kCorruptFileCountMessage =
    "This header file is corrupt. \"# Files\" is < 1";
