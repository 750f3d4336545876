#include "TrendSource.h"

#include "BinaryFile.h"
#include "TrendFileOpening.h"

MessageCollector::MessageCollector(std::vector<std::string>& messages)
    : messages_(messages), previous_(CurrentMessageBoxes()) {
  SetMessageBoxes(this);
}

MessageCollector::~MessageCollector() { SetMessageBoxes(&previous_); }

MsgAnswer MessageCollector::Show(const std::string& text, MsgButtons, MsgIcon) {
  messages_.push_back(text);
  return MsgAnswer::Ok;
}

TrendSource::TrendSource(const std::string& path) : path_(path) {
  MessageCollector collector(messages_);
  BinaryFile file(path);
  if (IsHistoryFileName(path)) {
    hst_ = std::make_shared<clsHST>();
    hst_->Load(file);
    files_ = PresentDataFiles(path, *hst_);
  } else {
    data_ = std::make_shared<clsDataFile>();
    data_->Load(file);
    files_.push_back({path, 0});
  }
}
