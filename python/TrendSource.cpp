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

TrendSource::TrendSource(const std::string& path) {
  MessageCollector collector(messages_);
  trend_ = LoadTrendFile(path);
}
