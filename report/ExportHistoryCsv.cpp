/*
 * Exports a history file as CSV text: its report, a column line, then the samples of each present
 * data file in turn. Both entry points run WriteExportLines inside RunExport, which turns errors
 * into a message and an outcome. They differ in the target: one creates and commits an output
 * file, the other flushes a text file the caller owns.
 */
#include "ExportHistoryCsv.h"

#include <new>
#include <optional>

#include "BinaryFile.h"
#include "ListSamples.h"
#include "OutputFile.h"
#include "RecordKind.h"
#include "TrendError.h"

namespace {

std::string ColumnLine(int32_t version) {
  return IsWideLayout(version) ? "Time,Scaled Value,Description,State"
                               : "Time,Raw Value,Scaled Value,Description,State";
}

// Writes the report, the column line and the samples into csv; failures
// raise. True when cancelled.
bool WriteExportLines(TextFile& csv, const ExportRequest& request, ProgressWindow& progress,
                      MessageSink& messages) {
  // Raised before any line is written; RunExport shows it as a message.
  if (!request.history || !request.history->MasterHeader()) RaiseError(kErrInvalidCall);
  const clsHST& history = *request.history;
  const int32_t nFiles = history.MasterHeader()->nFiles;
  csv.Write(request.report);
  csv.Write("\r\n");
  csv.Write(ColumnLine(history.MasterHeader()->Version));
  csv.Write("\r\n");

  bool cancelled = false;
  for (const TrendDataFile& file : PresentDataFiles(request.historyPath, history)) {
    BinaryFile data(file.path);
    const OpenedTrend trend = LoadTrendFile(file.path, data, messages);
    // Set anew for each file, so every listing begins at sample 1.
    int32_t start = 1;
    // The file number is passed counting from 1: index 0 of 3 files goes in as 1, with nFiles as
    // 3.
    const ListResult result =
        ListSamples(trend.data, nullptr, start, data, &csv, nFiles, file.index + 1, true, progress,
                    messages, request.threads, request.range);
    data.Close();
    cancelled = result.Ending == ListEnding::Cancelled;
    if (cancelled) break;
  }
  progress.Hide();
  return cancelled;
}

// Runs `write` (true when cancelled) and shows its failure as an "Error #"
// message; `saved` is shown when it completes.
template <class Write>
ExportOutcome RunExport(ProgressWindow& progress, MessageSink& messages, const std::string& saved,
                        Write&& write) {
  std::optional<std::string> failure;
  bool cancelled = false;
  try {
    cancelled = write();
  } catch (const TrendError& e) {
    failure = e.Message();
  } catch (const std::bad_alloc&) {
    failure = ErrorMessage(kErrOutOfMemory);
  } catch (...) {
    // Other exceptions go on to the caller, but the progress window must not stay open behind
    // them.
    progress.Hide();
    throw;
  }

  if (failure) {
    // Hidden before the message, as a failure can leave WriteExportLines before its own Hide.
    progress.Hide();
    MsgBox(messages, *failure);
    return ExportOutcome::Failed;
  }
  // An empty `saved` means success is silent, as ExportHistoryCsvTo wants; a cancelled run shows
  // nothing either.
  if (!cancelled && !saved.empty()) MsgBox(messages, saved);
  return cancelled ? ExportOutcome::Cancelled : ExportOutcome::Saved;
}

}  // namespace

ExportRequest ExportRequestOf(const OpenedTrend& trend, std::string target, ReplaceRule rule,
                              int32_t threads) {
  // The range starts as a default TickRange; a caller wanting a narrower export sets it on the
  // returned request.
  return {trend.path, trend.history, trend.report, std::move(target), rule, threads, TickRange{}};
}

ExportOutcome ExportHistoryCsv(const ExportRequest& request, ProgressWindow& progress,
                               MessageSink& messages) {
  return RunExport(progress, messages, "Saved data to: " + request.target, [&] {
    // Opened inside the callback so that a TrendError from opening is reported like one from
    // writing. An exception while writing skips Commit.
    OutputFile output(request.target, request.rule);
    const bool cancelled = WriteExportLines(output.Text(), request, progress, messages);
    // A cancelled export keeps what it wrote under the name as well.
    output.Commit();
    return cancelled;
  });
}

ExportOutcome ExportHistoryCsvTo(TextFile& csv, const ExportRequest& request,
                                 ProgressWindow& progress, MessageSink& messages) {
  return RunExport(progress, messages, "", [&] {
    const bool cancelled = WriteExportLines(csv, request, progress, messages);
    // Flushed within the callback, so an error here still counts as a failed export.
    csv.Flush();
    return cancelled;
  });
}
