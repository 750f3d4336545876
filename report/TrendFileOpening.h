#pragma once

#include <memory>
#include <string>
#include <vector>

#include "BinaryFile.h"
#include "MessageSink.h"
#include "TrendDataFiles.h"
#include "clsDataFile.h"
#include "clsHST.h"

// A trend file as it was opened: the loaded history file or data file, the data
// files it stands for and its header report. Whoever lists, searches, charts or
// exports the trend is handed this value (or the file it needs from it).
struct [[nodiscard]] OpenedTrend {
  std::string path;
  // The loaded history file (a name with the extension "hst" in any case);
  // null for a data file.
  std::shared_ptr<clsHST> history;
  // The loaded data file taken alone; null for a history file.
  std::shared_ptr<clsDataFile> data;
  // For a history file the data files of its nFiles that existed when it was
  // opened, in file order; else the data file itself.
  std::vector<TrendDataFile> dataFiles;
  // The header report; empty when the trend was loaded without one.
  std::string report;
  // The messages its opening gave, in order.
  std::vector<std::string> messages;

  bool IsHistory() const { return history != nullptr; }
};

// Loads the trend file read through file by its name's extension ("hst" in any
// case: a history file; anything else: a data file) and builds its header
// report. Failures of the loading and of the report raise; the readers' and
// the report's messages go to `messages` as they come, and are kept in the
// value as well.
OpenedTrend OpenTrendFile(const std::string& path, BinaryFile& file, MessageSink& messages);

// Loads the trend file exactly as OpenTrendFile does, but builds no report: the
// listing, the tidy export, the statistics and each data file of the export are
// loaded this way, so that a field the report cannot show (a rejected Format, a
// time outside the calendar) does not stop them. Failures of the loading itself
// still raise. The message about a history file with "# Files" below 1 belongs
// to its report and is not shown here.
OpenedTrend LoadTrendFile(const std::string& path, BinaryFile& file, MessageSink& messages);
// The same, reading the file at path.
OpenedTrend LoadTrendFile(const std::string& path, MessageSink& messages);

// The message shown for a history file whose master header counts fewer than
// one file.
inline constexpr const char* kCorruptFileCountMessage =
    "This header file is corrupt. \"# Files\" is < 1";
