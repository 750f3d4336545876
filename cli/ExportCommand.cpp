#include <unistd.h>

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "BinaryFile.h"
#include "Commands.h"
#include "DataFileProblems.h"
#include "ExportHistoryCsv.h"
#include "ExportJobs.h"
#include "ExportTarget.h"
#include "ExportTidyCsv.h"
#include "FileTools.h"
#include "MessageSink.h"
#include "ParallelExport.h"
#include "StringTools.h"
#include "TerminalProgress.h"
#include "TrendError.h"
#include "TrendFileOpening.h"

namespace {

// The thread count of -j; 0 (left to the export) when it is not given.
int32_t ThreadCount(const ParsedArgs& args) {
  const std::optional<std::string> text = args.Value("-j");
  if (!text) return 0;
  const std::optional<int64_t> threads = WholeNumberIn(*text, 1, kMaxExportThreads);
  if (!threads) {
    throw UsageError("option -j needs a number of threads from 1 to " +
                     std::to_string(kMaxExportThreads) + ", not \"" + *text + "\"");
  }
  return static_cast<int32_t>(*threads);
}

ExportFormat FormatOf(const std::string& name) {
  if (name == "viewer") return ExportFormat::Viewer;
  if (name == "tidy") return ExportFormat::Tidy;
  throw UsageError("unknown format \"" + name + "\" (viewer or tidy)");
}

// Standard output as the export's file; it stays open for the program.
TextFile StandardOutput() { return TextFile(::dup(STDOUT_FILENO), "standard output"); }

// The tidy CSV of a trend into output; failures are shown as the viewer's
// export shows them ("Error #", the number and the description).
ExportOutcome ExportTidy(const std::string& path, const std::string& output, ReplaceRule rule,
                         const ExportJob& job, ProgressWindow& progress, MessageSink& messages) {
  const TickRange& range = job.range;
  const TypedCsvStyle& style = job.style;
  try {
    std::optional<ExportTeam> ownTeam;
    if (!job.team) ownTeam.emplace(job.threads > 0 ? job.threads : AvailableExportThreads());
    ExportTeam& team = job.team ? *job.team : *ownTeam;
    const OpenedTrend trend = LoadTrendFile(path, messages);
    ListEnding ending = ListEnding::Completed;
    if (output == kStandardOutputName) {
      TextFile out = StandardOutput();
      ending = WriteTidyCsv(trend, out, progress, messages, team, range, style);
      out.Close();
    } else {
      OutputFile out(output, rule);
      ending = WriteTidyCsv(trend, out.Text(), progress, messages, team, range, style);
      if (ending == ListEnding::Cancelled) {
        // As the viewer's export: what was written stays, but never in place
        // of an old file.
        return out.CommitCancelled() ? ExportOutcome::Cancelled : ExportOutcome::CancelledOldKept;
      }
      out.Commit();
    }
    if (ending == ListEnding::Cancelled) return ExportOutcome::Cancelled;
    for (const DataFileProblem& problem : HistoryDataFileProblems(trend)) {
      MsgBox(messages, ProblemText(problem));
    }
    return ExportOutcome::Saved;
  } catch (...) {
    progress.Hide();
    MsgBox(messages, FailureMessage());
  }
  return ExportOutcome::Failed;
}

}  // namespace

// Writes one trend's CSV to its output, after checking the output place.
int ExportTrend(const ExportJob& job, ProgressWindow& progress, MessageSink& messages) {
  const std::string& path = job.trendPath;
  const std::string& output = job.output;
  if (!CheckFileExists(path)) return kExitFailure;
  MessagesAboutFile aboutFile(messages, path);
  const bool toStdout = output == kStandardOutputName;
  if (!toStdout) {
    // Nothing is read before the output place is known to be fit: a trend
    // file, a folder or a pipe is refused even with --force.
    const ExportTarget target = CheckExportTarget(output, path);
    if (!target.refusal.empty()) {
      WriteStderrLine(target.refusal);
      return kExitFailure;
    }
    if (target.exists && !job.force) {
      WriteStderrLine("Output file already exists: " + output + " (--force replaces it)");
      return kExitFailure;
    }
  }

  const ReplaceRule rule = job.force ? ReplaceRule::ReplaceAgreed : ReplaceRule::KeepExisting;
  ExportOutcome outcome = ExportOutcome::Failed;
  if (job.format == ExportFormat::Tidy) {
    outcome = ExportTidy(path, output, rule, job, progress, aboutFile);
  } else {
    // The CSV file begins with the report the viewer would show for the file.
    OpenedTrend trend;
    try {
      BinaryFile file(path);
      trend = OpenTrendFile(path, file, aboutFile);
    } catch (const TrendError& e) {
      // One trend of a batch that cannot be read does not end the batch.
      WriteStderrLine(FailureLine(e, path));
      return kExitFailure;
    }
    std::vector<DataFileProblem> problems;
    ExportRequest request = ExportRequestOf(trend, output, rule, job.threads);
    request.range = job.range;
    request.problems = &problems;
    request.team = job.team;
    if (toStdout) {
      TextFile out = StandardOutput();
      outcome = ExportHistoryCsvTo(out, request, progress, aboutFile);
      if (outcome != ExportOutcome::Failed) out.Close();
    } else {
      outcome = ExportHistoryCsv(request, progress, aboutFile);
    }
    // After the "Saved data to:" line, one line for each data file that adds
    // fewer samples than announced.
    for (const DataFileProblem& problem : problems) WriteStderrLine(ProblemText(problem));
  }
  progress.Hide();
  switch (outcome) {
    case ExportOutcome::Saved:
      return kExitOk;
    case ExportOutcome::Cancelled:
      WriteStderrLine("Export cancelled: " + (toStdout ? std::string("standard output") : output) +
                      " holds the lines written before the cancel.");
      return kExitCancelled;
    case ExportOutcome::CancelledOldKept:
      WriteStderrLine("Export cancelled: " + output + " was left as it was.");
      return kExitCancelled;
    case ExportOutcome::Failed:
      return kExitFailure;
  }
  return kExitFailure;
}

// Writes the whole trend of a history file (or, as tidy CSV, of a data file)
// to one CSV file or to standard output, or each of several trends to a file
// of its own in a folder.
int RunExport(const ParsedArgs& args, MessageSink& messages) {
  if (args.Has("--align")) return RunAlignedExport(args, messages);
  if (args.Has("--agg")) throw UsageError("--agg goes with --align");
  const TickRange range = TimeRangeOption(args);
  const ExportFormat format = FormatOf(args.Value("--format").value_or("viewer"));
  if (format == ExportFormat::Viewer && args.Has("--decimal-comma")) {
    throw UsageError("--decimal-comma goes with --format tidy or --align");
  }
  if (args.positional.empty()) throw UsageError("export takes a trend file");
  for (const std::string& path : args.positional) {
    if (format == ExportFormat::Viewer && !IsHistoryFileName(path)) {
      throw UsageError("export needs a history file (.HST), not " + path +
                       " (--format tidy takes data files too)");
    }
  }
  const std::optional<std::string> folder = args.Value("--out-dir");
  if (folder && args.Has("-o")) throw UsageError("give either -o or --out-dir");
  if (folder && folder->empty()) throw UsageError("option --out-dir needs a folder");
  if (!folder && args.positional.size() != 1) {
    throw UsageError("export takes one trend file; --out-dir DIR takes several");
  }

  InstallInterruptHandler();
  RemoveOutputOnFatalSignals();
  const int32_t threads = ThreadCount(args);
  ExportJob job;
  job.format = format;
  job.force = args.Has("--force");
  job.threads = threads;
  job.range = range;
  job.style.decimalComma = args.Has("--decimal-comma");
  if (folder) return ExportBatch(args.positional, *folder, job, args.quiet, messages);

  const std::string& path = args.positional[0];
  job.trendPath = path;
  job.output = args.Value("-o").value_or(StripExtension(path) + ".csv");
  if (job.output.empty()) throw UsageError("option -o needs a file name");
  TerminalProgressWindow progress(ProgressLineWanted(args.quiet, false));
  return ExportTrend(job, progress, messages);
}
