#pragma once

// A trend file opened for the Python package: its opened trend (loaded
// headers and, for a history file, the data files present beside it) and the
// messages its opening gave. Any number can be open and decoded at the same
// time.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MessageSink.h"
#include "TrendFileOpening.h"
#include "clsDataFile.h"
#include "clsHST.h"

class TrendSource {
 public:
  // Loads a history file or a data file, by the name's extension as the viewer
  // decides. Failures of the readers raise TrendError; what the readers show
  // as a message (an unknown version, say) is kept in Messages() instead.
  explicit TrendSource(const std::string& path);

  const std::string& Path() const { return trend_.path; }
  bool IsHistory() const { return trend_.IsHistory(); }
  // The loaded history file; null for a data file.
  const clsHST* History() const { return trend_.history.get(); }
  // The loaded header of a data file opened alone; null for a history file.
  const clsDataHeader* DataHeader() const {
    return trend_.data ? trend_.data->header().get() : nullptr;
  }
  // The data files to read, in file order: for a history file those of its
  // nFiles that existed when it was opened (as the export takes them), else
  // the file itself.
  const std::vector<TrendDataFile>& Files() const { return trend_.dataFiles; }
  const std::vector<std::string>& Messages() const { return trend_.messages; }

 private:
  OpenedTrend trend_;
};

// Keeps the texts of the messages it is given, answering OK.
class MessageCollector : public MessageSink {
 public:
  explicit MessageCollector(std::vector<std::string>& messages) : messages_(messages) {}
  MsgAnswer Show(const std::string& text, MsgButtons buttons, MsgIcon icon) override;

 private:
  std::vector<std::string>& messages_;
};
