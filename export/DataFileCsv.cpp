#include "DataFileCsv.h"

#include <optional>

#include "ParallelExport.h"
#include "SampleDecoder.h"
#include "SampleLines.h"
#include "StringTools.h"
#include "TimeFilteredPieces.h"
#include "TrendError.h"

namespace {

// The engine's CSV lines for the export pieces, one per thread. Its sink
// writes into one piece's text at a time and lets go of it at the end of the
// piece, when another thread may take that text over.
class CsvPieceLines : public CsvPieceFormatter {
 public:
  CsvPieceLines(const LineFacts& facts, bool hideInvalid)
      : sink_(idle_), lines_(facts, sink_), hideInvalid_(hideInvalid) {}
  void Begin(std::string& text) override { sink_.Restart(text); }
  void Format(const std::byte* records, int64_t first, int64_t last) override {
    lines_.Write(records, static_cast<int32_t>(first), static_cast<int32_t>(last - first + 1),
                 hideInvalid_);
  }
  std::size_t Size() const override { return sink_.Size(); }
  std::size_t End() override {
    const std::size_t size = sink_.Size();
    sink_.Restart(idle_);
    return size;
  }

 private:
  std::string idle_;  // the sink's text between pieces
  CsvLineSink sink_;
  CsvLines lines_;
  bool hideInvalid_;
};

// After the progress window's first update: every sample of the file, read
// and formatted in pieces on `threads` threads and written in order. An
// unknown history type and the event limit are dealt with at the first
// sample, as the listing deals with them.
ListResult ExportAll(const clsDataHeader& header, BinaryFile& file, TextFile& csv, int32_t count,
                     ProgressWindow& progress, MessageSink& messages, int32_t fileCount,
                     int32_t fileIndex, bool hideInvalid, ExportTeam& team, int32_t threads,
                     const TickRange& range) {
  const RecordKind kind = RecordKindOf(header);
  LineFacts facts = LineFactsOf(header, false);
  progress.SetText(1, "Formatting Samples");
  if (count < 1) return {count, ListEnding::Completed};
  if (kind == RecordKind::None) {
    MsgBox(messages, UnknownHistoryTypeText(header.HistoryType));
    return {0, ListEnding::Stopped};
  }
  facts.limit = SampleLimitOf(header);
  if (threads <= 0) threads = DefaultExportThreads(kind);
  PieceSource source{&file, header.HeaderSize, RecordSizeOf(kind), count};
  const CsvPieceFormatterMaker lines = [&facts, hideInvalid] {
    return std::make_unique<CsvPieceLines>(facts, hideInvalid);
  };
  CsvPieceFormatterMaker maker = lines;
  std::optional<SampleDecoder> decoder;
  if (!range.IsWhole()) {
    decoder.emplace(header);
    const RecordSpan span = LocateRecords(*decoder, file, count, range);
    source = SpanSource(file, *decoder, span);
    maker = TimeFiltered(lines, *decoder, span, range);
  }
  if (team.Write(source, maker, csv, progress, fileCount, fileIndex, threads) ==
      ListEnding::Cancelled) {
    return {2, ListEnding::Cancelled};
  }
  return {count, ListEnding::Completed};
}

}  // namespace

ListResult ExportDataFileCsv(const std::shared_ptr<clsDataFile>& dataFile, BinaryFile& file,
                             TextFile& csv, int32_t fileCount, int32_t fileIndex, bool hideInvalid,
                             ProgressWindow& progress, MessageSink& messages, int32_t threads,
                             const TickRange& range) {
  ExportTeam team(threads > 0 ? threads : AvailableExportThreads());
  return ExportDataFileCsv(dataFile, file, csv, fileCount, fileIndex, hideInvalid, progress,
                           messages, team, threads, range);
}

ListResult ExportDataFileCsv(const std::shared_ptr<clsDataFile>& dataFile, BinaryFile& file,
                             TextFile& csv, int32_t fileCount, int32_t fileIndex, bool hideInvalid,
                             ProgressWindow& progress, MessageSink& messages, ExportTeam& team,
                             int32_t threads, const TickRange& range) {
  // A copy: the file stays alive while the progress window lets events run.
  // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
  const std::shared_ptr<clsDataFile> data = dataFile;
  if (!data) RaiseError(kErrInvalidCall);
  const clsDataHeader& header = *data->header();
  const int32_t count = DataFileSampleCount(*data, messages);

  if (!progress.Visible()) progress.Show();
  progress.SetText(0,
                   "Exporting data file " + IntegerText(fileIndex) + "/" + IntegerText(fileCount));
  const double share = fileCount != 0 ? (static_cast<double>(fileIndex) - 1) / fileCount : 0.0;
  int32_t ignored = 0;
  progress.Update(RoundToInt32(share * 100.0), ignored);
  return ExportAll(header, file, csv, count, progress, messages, fileCount, fileIndex, hideInvalid,
                   team, threads, range);
}
