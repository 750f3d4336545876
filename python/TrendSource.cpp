#include "TrendSource.h"

MsgAnswer MessageCollector::Show(const std::string& text, MsgButtons, MsgIcon) {
  messages_.push_back(text);
  return MsgAnswer::Ok;
}

TrendSource::TrendSource(const std::string& path) {
  // The opened trend keeps its messages; Python reads them from there.
  QuietMessages quiet;
  trend_ = LoadTrendFile(path, quiet);
}
