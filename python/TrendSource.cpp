#include "TrendSource.h"

#include "BinaryFile.h"
#include "FileTools.h"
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
    const int32_t nFiles = hst_->MasterHeader()->nFiles;
    for (int32_t j = 0; j < nFiles; ++j) {
      std::string name = DataFileName(path, j);
      if (RegularFileExists(name)) files_.push_back({std::move(name), static_cast<int16_t>(j)});
    }
  } else {
    data_ = std::make_shared<clsDataFile>();
    data_->Load(file);
    files_.push_back({path, 0});
  }
}
