#pragma once

// The files of a trend by their names: which name is a history file, the name
// of data file j, and the data files of a history file that exist now.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class clsHST;

// True when the name's extension is "hst" in any case (the text after the last
// "." of the whole path, as FileExtension takes it).
bool IsHistoryFileName(std::string_view path);

// Data file j of a history file: the history file's path without its
// extension (base), ".", and j with at least three digits ("TANK1.007").
std::string DataFileName(const std::string& base, int32_t j);
// The same name appended to out.
void AppendDataFileName(std::string& out, std::string_view base, int32_t j);

// One data file of a trend: its path and its number j (TANK.007: 7; 0 for a
// data file taken alone).
struct TrendDataFile {
  std::string path;
  int16_t index;
};

// The data files of a loaded history file that exist now, in file order: those
// of its nFiles that the export reads.
std::vector<TrendDataFile> PresentDataFiles(const std::string& historyPath, const clsHST& hst);
