/*
 * Runs export --align in stages that each have to pass before the next starts. The command line
 * becomes an AlignRequest, the inputs and the output place are checked, an AlignedTable is built
 * from the inputs, and its rows then stream as CSV to a file or to standard output. Mistakes in
 * the options leave as UsageError, while trend errors and lack of memory end here as a message
 * line and an exit status. The output is opened only after the table is built and its size
 * accepted, so a refused request creates no file.
 */
#include <unistd.h>

#include <cmath>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "AlignedCsv.h"
#include "Commands.h"
#include "ExportJobs.h"
#include "ExportTarget.h"
#include "OutputFile.h"
#include "StringTools.h"
#include "TerminalProgress.h"
#include "TextFile.h"
#include "TrendEnvelope.h"
#include "TrendError.h"

namespace {

// The checked command line: once ParseRequest returns, there is at least one input and the output
// name is not empty.
struct AlignRequest {
  std::vector<std::string> inputs;
  int64_t interval = 0;
  std::vector<AlignAggregate> aggregates;
  TickRange range;
  std::string output;  // a file, or kStandardOutputName
  bool force = false;
  TypedCsvStyle style;
};

AlignRequest ParseRequest(const ParsedArgs& args) {
  // Nothing below reads these options, so they are refused instead of being dropped without a
  // word.
  for (const char* option : {"--format", "--out-dir", "-j"}) {
    if (args.Has(option)) throw UsageError(std::string(option) + " does not go with --align");
  }
  AlignRequest request;
  request.inputs = args.positional;
  if (request.inputs.empty()) throw UsageError("export --align takes one or more trend files");
  const std::string interval = args.Value("--align").value_or("");
  const std::optional<int64_t> ticks = ParseAlignInterval(interval);
  if (!ticks) {
    throw UsageError("--align takes an interval such as 60s, 15min, 1h or 1d (or seconds), not \"" +
                     interval + "\"");
  }
  request.interval = *ticks;
  const std::string list = args.Value("--agg").value_or("mean");
  const std::optional<std::vector<AlignAggregate>> aggregates = ParseAlignAggregates(list);
  if (!aggregates) {
    throw UsageError("--agg takes a list of mean, min, max, first, last and count, not \"" + list +
                     "\"");
  }
  request.aggregates = *aggregates;
  request.range = TimeRangeOption(args);
  // Without -o the table goes to standard output, whereas the plain export names a CSV after its
  // trend.
  request.output = args.Value("-o").value_or(kStandardOutputName);
  // The parser takes any word as a value, so -o "" arrives here as an empty name.
  if (request.output.empty()) throw UsageError("option -o needs a file name");
  request.force = args.Has("--force");
  request.style.decimalComma = args.Has("--decimal-comma");
  return request;
}

// Nothing is read before the output place is known to be fit for every input.
bool CheckOutput(const AlignRequest& request) {
  if (request.output == kStandardOutputName) return true;
  for (const std::string& input : request.inputs) {
    // The place is compared with each input in turn, since it may be fit beside one and clash with
    // another. The refusal is tested before --force, which therefore cannot override it.
    const ExportTarget target = CheckExportTarget(request.output, input);
    if (!target.refusal.empty()) {
      WriteStderrLine(target.refusal);
      return false;
    }
    if (target.exists && !request.force) {
      WriteStderrLine("Output file already exists: " + request.output + " (--force replaces it)");
      return false;
    }
  }
  return true;
}

// Writes the table into csv; false when cancelled.
bool WriteTable(const AlignedTable& table, const AlignRequest& request, TextFile& csv,
                ProgressWindow& progress) {
  progress.SetText(0, "Aligning samples");
  return WriteAlignedCsv(
      table, AlignedInputNames(request.inputs), request.aggregates,
      [&csv](std::string_view text) { csv.Write(text); },
      [&progress](int64_t done, int64_t total) {
        // Stays 0 unless Update changes it; the value 2 is the request to cancel, and returning
        // false passes it to the writer.
        int32_t cancel = 0;
        // The division is done in double and rounded down: 999 of 1000 shows 99, and 100 appears
        // only when done reaches total.
        progress.Update(static_cast<int32_t>(std::floor(100.0 * static_cast<double>(done) /
                                                        static_cast<double>(total))),
                        cancel);
        return cancel != 2;
      },
      request.style);
}

}  // namespace

// Several trends on one time axis: one row per bucket of the interval, one
// column per input and aggregate.
int RunAlignedExport(const ParsedArgs& args, MessageSink& messages) {
  const AlignRequest request = ParseRequest(args);
  for (const std::string& input : request.inputs) {
    // One absent input ends the whole run, unlike ForEachFile, which goes on with the next file.
    if (!CheckFileExists(input)) return kExitFailure;
  }
  if (!CheckOutput(request)) return kExitFailure;

  // Both handlers are set before the output is opened, so a signal during the writing finds them
  // in place.
  InstallInterruptHandler();
  RemoveOutputOnFatalSignals();
  TerminalProgressWindow progress(ProgressLineWanted(args.quiet, false));
  const bool toStdout = request.output == kStandardOutputName;
  bool completed = false;
  try {
    const AlignedTable table(request.inputs, request.interval, request.range, messages);
    // Exactly kMaxAlignedRows rows still pass. The progress has not been shown yet, so this return
    // has nothing to hide.
    if (table.Rows() > kMaxAlignedRows) {
      WriteStderrLine("The aligned table would have " + IntegerText(table.Rows()) +
                      " rows, more than " + IntegerText(kMaxAlignedRows) +
                      ": give --from and --to, or a longer interval to --align.");
      return kExitFailure;
    }
    progress.Show();
    if (toStdout) {
      // The duplicate descriptor lets out be closed while the program's own standard output stays
      // open.
      TextFile out(::dup(STDOUT_FILENO), "standard output");
      completed = WriteTable(table, request, out, progress);
      out.Close();
    } else {
      // The --force choice goes along to the opening because CheckOutput looked earlier, and a
      // file may have appeared since.
      OutputFile out(request.output,
                     request.force ? ReplaceRule::ReplaceAgreed : ReplaceRule::KeepExisting);
      completed = WriteTable(table, request, out.Text(), progress);
      // A cancelled export keeps what it wrote under the name, as the others do.
      out.Commit();
    }
  } catch (const UnlistableTrendError& e) {
    progress.Hide();
    WriteStderrLine(e.Description());
    return kExitFailure;
  } catch (const TrendError&) {
    progress.Hide();
    WriteStderrLine(FailureMessage());
    return kExitFailure;
  } catch (const std::bad_alloc&) {
    progress.Hide();
    WriteStderrLine(FailureMessage());
    return kExitFailure;
  }
  progress.Hide();
  // Every failure has returned by now, so completed can be false here only after a cancel.
  if (completed) return kExitOk;
  WriteStderrLine(
      "Export cancelled: " + (toStdout ? std::string("standard output") : request.output) +
      " holds the lines written before the cancel.");
  return kExitCancelled;
}
