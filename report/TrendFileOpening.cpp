/*
 * Loads a trend file as history or data by its name and, when asked, adds the header report.
 * OpenTrendFile runs LoadTrendFile first and builds the report from the loaded value. Both steps
 * run within NamingFile and collect messages in the value's one list, so loading messages come
 * before those of the report.
 */
#include "TrendFileOpening.h"

#include "HeaderReports.h"
#include "TrendError.h"

namespace {

// Passes each message on and keeps its text.
class KeptMessages : public MessageSink {
 public:
  // Both references must outlive this object, since it holds neither the sink nor the list itself.
  KeptMessages(MessageSink& shown, std::vector<std::string>& kept) : shown_(shown), kept_(kept) {}
  MsgAnswer Show(const std::string& text, MsgButtons buttons, MsgIcon icon) override {
    // Stored before it is shown, so the text is kept even if Show raises.
    kept_.push_back(text);
    return shown_.Show(text, buttons, icon);
  }

 private:
  MessageSink& shown_;
  std::vector<std::string>& kept_;
};

std::string HistoryReport(const clsHST& hst, MessageSink& messages) {
  std::string report = MasterHeaderReport(*hst.MasterHeader());
  // A count below 1 ends the report after the master header part; the text built so far is still
  // returned.
  if (hst.MasterHeader()->nFiles < 1) {
    MsgBox(messages, kCorruptFileCountMessage, MsgButtons::Ok, MsgIcon::Error);
    return report;
  }
  // Every header the reader loaded is reported, those counted in by AddOn too.
  for (int32_t index = 0; index < hst.HstHeaderCount(); ++index) {
    AppendFileHeaderReport(report, *hst.HstHeader(index), index);
  }
  return report;
}

}  // namespace

OpenedTrend LoadTrendFile(const std::string& path, BinaryFile& file, MessageSink& messages) {
  return NamingFile(path, [&] {
    OpenedTrend trend;
    trend.path = path;
    KeptMessages kept(messages, trend.messages);
    if (IsHistoryFileName(path)) {
      trend.history = std::make_shared<clsHST>();
      trend.history->Load(file);
      trend.dataFiles = PresentDataFiles(path, *trend.history);
    } else {
      trend.data = std::make_shared<clsDataFile>();
      trend.data->Load(file, kept);
      trend.dataFiles.push_back({path, 0});
    }
    return trend;
  });
}

OpenedTrend LoadTrendFile(const std::string& path, MessageSink& messages) {
  BinaryFile file(path);
  return LoadTrendFile(path, file, messages);
}

OpenedTrend OpenTrendFile(const std::string& path, BinaryFile& file, MessageSink& messages) {
  OpenedTrend trend = LoadTrendFile(path, file, messages);
  // The wrapper used while loading ended with that call; this one appends to the same list.
  KeptMessages kept(messages, trend.messages);
  trend.report = NamingFile(path, [&] {
    return trend.IsHistory() ? HistoryReport(*trend.history, kept)
                             : DataHeaderReport(*trend.data->header());
  });
  return trend;
}
