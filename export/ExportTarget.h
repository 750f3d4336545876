#pragma once

#include <string>

// What the export may do at the place its CSV file is to go, looked at before
// anything is written. The command-line tool, the viewer's Save and the export
// itself ask the same question, so that all refuse the same places.
struct ExportTarget {
  std::string path;
  // Why the export must not write there (a file of the trend, a folder, a
  // pipe, ...), as the user is told it; empty when it may.
  std::string refusal;
  // A file stands at the path now: only the user's consent (--force, the
  // overwrite question) lets the export replace it.
  bool exists = false;
};

// Checks csvPath as the output of the trend of historyPath. A trend file is
// never written: neither the history file nor any data file of the trend,
// through whatever name (a link, a second hard link: the same device and
// inode), nor a name that leads to where a data file of the trend would be (a
// dangling link to a missing one). Only a regular file is ever replaced.
ExportTarget CheckExportTarget(const std::string& csvPath, const std::string& historyPath);
