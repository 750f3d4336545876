#pragma once

// The catalogue of an archive: one row per trend (a history file with its
// data files, or a data file that belongs to no history file), from its
// headers, its file sizes and at most the first and last record of each data
// file. The CLI's catalog, the viewer's folder table and Python share it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct CatalogEntry {
  std::string path;   // the history file or the lone data file
  std::string title;  // of the first present data file, as the sample lines show texts
  std::string units;
  std::string kind;                 // periodic2, periodic8, event12, event16, mixed or none
  std::optional<int32_t> periodMs;  // of periodic trends
  // The first and the last sample holding data (not uninitialized), in file
  // order over the present data files.
  std::optional<int64_t> firstTicks, lastTicks;
  int64_t samples = 0;  // the samples holding data
  int32_t files = 0;    // the data files present
  int32_t missing = 0;  // those the history file announces that are absent
  std::string problem;  // the first message or error met reading the headers
};

// The trends that the paths stand for, in order: a history file or data file
// as it is; a folder its history files and the data files whose name has no
// history file beside it, in name order, and with recursive its subfolders
// after them (each folder once). Paths that are neither a file nor a folder
// go to `absent` (may be null) and are passed over.
std::vector<std::string> CatalogTrendPaths(const std::vector<std::string>& paths, bool recursive,
                                           std::vector<std::string>* absent = nullptr);

// The catalogue row of one trend. The readers' messages are caught into
// `problem` (none is shown) and so are the failures of reading a header.
CatalogEntry ReadCatalogEntry(const std::string& trendPath);

// The catalogue as text: the CSV header line and a row (LF line ends,
// fields quoted where they hold a comma, a quote or a line end), and a JSON
// object with the same keys (absent numbers and times as null).
inline constexpr const char* kCatalogColumns =
    "path,title,units,kind,period_ms,first,last,samples,files,missing,problem";
std::string CatalogCsvRow(const CatalogEntry& entry);
std::string CatalogJsonObject(const CatalogEntry& entry);
