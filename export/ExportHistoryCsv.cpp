#include "ExportHistoryCsv.h"

#include <algorithm>
#include <new>
#include <optional>
#include <vector>

#include "BinaryFile.h"
#include "DataFileCsv.h"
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
// The data files of the trend that add fewer samples than announced go to
// `problems`, in file order.
bool WriteExportLines(TextFile& csv, const ExportRequest& request, ProgressWindow& progress,
                      MessageSink& messages, std::vector<DataFileProblem>& problems) {
  if (!request.history || !request.history->MasterHeader()) RaiseError(kErrInvalidCall);
  const clsHST& history = *request.history;
  const int32_t nFiles = history.MasterHeader()->nFiles;
  csv.Write(request.report);
  csv.Write("\r\n");
  csv.Write(ColumnLine(history.MasterHeader()->Version));
  csv.Write("\r\n");

  const auto asked = [&](const TrendDataFile& file) {
    return request.files.empty() ||
           std::find(request.files.begin(), request.files.end(), file.index) != request.files.end();
  };
  // One look at each announced name: the files found, and from them the missing ones.
  const std::vector<TrendDataFile> present = PresentDataFiles(request.historyPath, history);
  problems = MissingDataFiles(request.historyPath, history, present);
  std::erase_if(problems, [&](const DataFileProblem& problem) { return !asked(problem.file); });
  bool cancelled = false;
  std::optional<ExportTeam> ownTeam;
  if (!request.team) {
    ownTeam.emplace(request.threads > 0 ? request.threads : AvailableExportThreads());
  }
  ExportTeam& team = request.team ? *request.team : *ownTeam;
  for (const TrendDataFile& file : present) {
    if (!asked(file)) continue;
    BinaryFile data(file.path);
    const OpenedTrend trend = LoadTrendFile(file.path, data, messages);
    if (std::optional<std::string> reason = CutShortReasonOf(*trend.data->header())) {
      problems.push_back({file, DataFileProblemKind::CutShort, kErrDeviceIO, std::move(*reason)});
    }
    const ListResult result =
        ExportDataFileCsv(trend.data, data, csv, nFiles, file.index + 1, true, progress, messages,
                          team, request.threads, request.range);
    data.Close();
    cancelled = result.Ending == ListEnding::Cancelled;
    if (cancelled) break;
  }
  progress.Hide();
  SortByFile(problems);
  return cancelled;
}

// Runs `write` (which returns how the export ended) and shows its failure as
// an "Error #" message; saved() shows what a completed export says.
template <class Write, class Saved>
ExportOutcome RunExport(ProgressWindow& progress, MessageSink& messages, Saved&& saved,
                        Write&& write) {
  std::optional<std::string> failure;
  ExportOutcome outcome = ExportOutcome::Failed;
  try {
    outcome = write();
  } catch (...) {
    try {
      failure = FailureMessage();
    } catch (...) {
      progress.Hide();
      throw;
    }
  }

  if (failure) {
    progress.Hide();
    MsgBox(messages, *failure);
    return ExportOutcome::Failed;
  }
  if (outcome == ExportOutcome::Saved) saved();
  return outcome;
}

}  // namespace

ExportRequest ExportRequestOf(const OpenedTrend& trend, std::string target, ReplaceRule rule,
                              int32_t threads) {
  return {trend.path, trend.history, trend.report, std::move(target), rule, threads, TickRange{}};
}

ExportOutcome ExportHistoryCsv(const ExportRequest& request, ProgressWindow& progress,
                               MessageSink& messages) {
  std::vector<DataFileProblem> found;
  const auto saved = [&] {
    std::string text = std::string(kSavedDataText) + request.target;
    if (request.problems) {
      *request.problems = found;
    } else {
      for (const DataFileProblem& problem : found) {
        text += '\n';
        AppendProblemText(text, problem);
      }
    }
    MsgBox(messages, text);
  };
  return RunExport(progress, messages, saved, [&] {
    OutputFile output(request.target, request.rule);
    if (!WriteExportLines(output.Text(), request, progress, messages, found)) {
      output.Commit();
      return ExportOutcome::Saved;
    }
    // A cancelled export keeps what it wrote under the name, unless a file
    // stood there: a cancel never costs the old file.
    return output.CommitCancelled() ? ExportOutcome::Cancelled : ExportOutcome::CancelledOldKept;
  });
}

ExportOutcome ExportHistoryCsvTo(TextFile& csv, const ExportRequest& request,
                                 ProgressWindow& progress, MessageSink& messages) {
  std::vector<DataFileProblem> found;
  const auto saved = [&] {
    if (request.problems) {
      *request.problems = found;
    } else {
      for (const DataFileProblem& problem : found) MsgBox(messages, ProblemText(problem));
    }
  };
  return RunExport(progress, messages, saved, [&] {
    const bool cancelled = WriteExportLines(csv, request, progress, messages, found);
    csv.Flush();
    return cancelled ? ExportOutcome::Cancelled : ExportOutcome::Saved;
  });
}
