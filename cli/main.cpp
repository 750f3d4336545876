// korvane-cli: the header report, the sample list and the CSV export of the
// viewer, for scripts and batch runs. Trend files are only ever read.

#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "Commands.h"
#include "ExportHistoryCsv.h"
#include "FileTools.h"
#include "MessageSink.h"
#include "StringTools.h"
#include "TerminalProgress.h"
#include "TrendError.h"
#include "Version.h"

// The single table behind dispatch, option parsing and the usage text. It is built on the first
// call and lives until the program ends, so pointers into it stay valid. Each option is paired
// with whether it takes a value; an option described in the text must also stand in this list,
// which is what ParseArgs gets. UsageText indents only the first line of a summary, so the
// continuation lines carry their own six blanks.
const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"report",
       "report FILE...",
       "Print the header report of a history file or data file (CR LF line ends); of\n"
       "      several, each headed by a line \"==> FILE <==\".",
       {},
       RunReport},
      {"samples",
       "samples FILE [--page-start N | --last | --at T] [--hide-invalid]",
       "List one page of up to 32768 samples of a data file. N is 1, 32769, 65537, ...;\n"
       "      --last lists the last page; --at T the page holding the first sample at or\n"
       "      after T; --hide-invalid leaves out invalid samples.",
       {{"--page-start", true}, {"--last", false}, {"--at", true}, {"--hide-invalid", false}},
       RunSamples},
      {"export",
       "export FILE.HST [-o OUT.csv | -o -] [--format viewer|tidy] [--force] [-j N]\n"
       "      [--from T] [--to T] [--decimal-comma]\n"
       "  korvane-cli export FILE... --out-dir DIR [--format viewer|tidy] [--force] [-j N]\n"
       "  korvane-cli export FILE... --align INTERVAL [--agg LIST] [--from T] [--to T]\n"
       "      [-o OUT.csv | -o -] [--force]",
       "Write the report and every sample of the trend to a CSV file (default: FILE.csv),\n"
       "      or with -o - to standard output. --format tidy writes one line per sample:\n"
       "      time,ticks,sample,file,raw,value,status (a data file may be given too).\n"
       "      --out-dir writes one CSV per trend into DIR, named after the trend, and goes\n"
       "      on past a failing trend. An existing output file is kept unless --force is\n"
       "      given. -j N formats the samples on N threads (default: up to four of the\n"
       "      cores available).\n"
       "      --from T and --to T write only the samples from T on and before T (UTC,\n"
       "      mm/dd/yyyy hh:nn:ss.ttt or ISO 8601).\n"
       "      --align INTERVAL (60s, 15min, 1h, 1d or seconds) puts the trends on one time\n"
       "      axis: one row per interval since 1970, one column per trend and aggregate of\n"
       "      --agg (mean,min,max,first,last,count; default mean) over its ok samples;\n"
       "      to standard output unless -o names a file.\n"
       "      --decimal-comma (tidy and --align): \";\" between fields and \",\" in numbers,\n"
       "      for spreadsheets in comma-decimal locales. Ctrl-C cancels.",
       {{"-o", true},
        {"--force", false},
        {"--format", true},
        {"--out-dir", true},
        {"-j", true},
        {"--from", true},
        {"--to", true},
        {"--align", true},
        {"--decimal-comma", false},
        {"--agg", true}},
       RunExport},
      {"stats",
       "stats FILE... [--buckets N] [--from T] [--to T] [--no-cache]",
       "Count the samples of a data or history file by status, with their least,\n"
       "      greatest and mean value and time range; --buckets N (1 to 100000) splits\n"
       "      the time range into N buckets and writes one CSV row for each. --from and\n"
       "      --to take only the samples from T on and before T. Of several files, each\n"
       "      is headed by a line \"==> FILE <==\". The summary of each data file is kept\n"
       "      in $XDG_CACHE_HOME/korvane for the next run; --no-cache (or KORVANE_CACHE=off)\n"
       "      neither uses nor keeps it.",
       {{"--buckets", true}, {"--from", true}, {"--to", true}, {"--no-cache", false}},
       RunStats},
      {"catalog",
       "catalog PATH... [--recursive] [--format csv|json]",
       "One row per trend of the history files, data files and folders given (a\n"
       "      folder: its history files and the data files of no history file there;\n"
       "      --recursive: its subfolders too): path,title,units,kind,period_ms,first,\n"
       "      last,samples,files,missing,problem, as CSV or as a JSON list.",
       {{"--recursive", false}, {"--format", true}},
       RunCatalog},
  };
  return commands;
}

namespace {

// Messages of the readers and the export, each on a line of its own even while
// a progress line is showing and begun with the program's name; with -q
// without the "Saved data to" of a finished export.
class CliMessages : public StderrMessages {
 public:
  explicit CliMessages(bool quiet) : quiet_(quiet) {}
  MsgAnswer Show(const std::string& text, MsgButtons buttons, MsgIcon icon) override {
    // Searching backwards from position 0 can only match at the start, so this is a prefix test:
    // the text elsewhere in a message does not silence it. Other messages are shown even with -q.
    if (quiet_ && text.rfind(kSavedDataText, 0) == 0) return MsgAnswer::Ok;
    ClearProgressLine();
    return StderrMessages::Show(std::string(kProgramName) + ": " + text, buttons, icon);
  }

 private:
  bool quiet_;
};

// The command list comes from the table, so a new entry appears here by itself; the text on exit
// statuses is fixed and has to follow the kExit constants.
std::string UsageText() {
  std::string text =
      "Usage: korvane-cli COMMAND [-q] ...\n       korvane-cli -h | --help | -V | --version\n\n";
  text += "Commands:\n";
  for (const Command& command : Commands()) {
    text += "  korvane-cli ";
    text += command.synopsis;
    text += "\n      ";
    text += command.summary;
    text += '\n';
  }
  text +=
      "\nEvery command takes -q (--quiet): no progress line and no \"Saved data to\".\n"
      "A long option takes its value as the next word or after \"=\": --format=tidy.\n"
      "Messages about the files go to standard error. Exit status: 0 done, 1 failed,\n"
      "2 wrong usage, 130 cancelled.\n";
  return text;
}

std::string VersionText() {
  return "korvane-cli " + IntegerText(kVersionMajor) + "." + IntegerText(kVersionMinor) + "." +
         IntegerText(kVersionRevision) + "\n";
}

// Serves both the errors main finds before a command is chosen and the UsageError exceptions
// caught in RunCommand, so all of them end with the same hint and status.
int UsageFailure(const std::string& message) {
  const std::string text = "korvane-cli: " + message + "\nTry 'korvane-cli --help'.\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  return kExitUsage;
}

// Names must match in full; an abbreviation is unknown and gives null. The pointer refers to the
// static table, so the caller does not own it.
const Command* FindCommand(const std::string& name) {
  for (const Command& command : Commands()) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

// The scan stops at "--", since what follows is not an option: "a.hst -h" asks for help, "-- -h"
// does not.
bool AsksForHelp(const std::vector<std::string>& words) {
  for (const std::string& word : words) {
    if (word == "--") return false;
    if (word == "--help" || word == "-h") return true;
  }
  return false;
}

// Runs a command; the failures that travel up from the readers and the
// report end here.
int RunCommand(const Command& command, const std::vector<std::string>& words) {
  // Declared outside the try block because the command runs after it. Parsing has its own block
  // since the message sink cannot be made before args.quiet is known.
  ParsedArgs args;
  try {
    args = ParseArgs(words, command.options);
  } catch (const UsageError& e) {
    return UsageFailure(e.what());
  }
  CliMessages messages(args.quiet);
  try {
    return command.run(args, messages);
  } catch (const UsageError& e) {
    // Commands check their arguments themselves and throw this after parsing has succeeded, for
    // example when stats gets no file. The handlers are tried in order, so the general
    // std::exception must stay last, or it would take std::bad_alloc before its own handler.
    return UsageFailure(e.what());
  } catch (const TrendError&) {
    WriteStderrLine(FailureMessage());
  } catch (const std::bad_alloc&) {
    WriteStderrLine("out of memory");
  } catch (const std::exception& e) {
    WriteStderrLine(e.what());
  }
  // Reached from the three handlers that only print a message; wrong usage has already returned
  // its own status.
  return kExitFailure;
}

// The status once standard output has been written out: a failed write turns
// success into failure, with a message.
int FlushStdout(int status) {
  // Standard output is buffered, so a full disk may show only at this flush; ferror also reports a
  // write that failed earlier, even if the flush itself succeeds.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    WriteStderrLine("could not write standard output");
    // Only success is replaced, so a cancelled or wrongly used command keeps its more telling
    // status.
    if (status == kExitOk) status = kExitFailure;
  }
  return status;
}

// Help and version text go through the same check, so they too return a failure when the output
// cannot be written.
int PrintText(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  return FlushStdout(kExitOk);
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything is opened: a closed standard descriptor would otherwise be
  // taken by the CSV file, and messages would land inside it.
  EnsureStandardDescriptors();
  // With an argc of 0 there is no program name to skip, and the list is simply empty.
  std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  // -q before the command is the command's -q: it moves behind the command.
  const auto quietEnd = std::find_if(words.begin(), words.end(), [](const std::string& word) {
    return word != "-q" && word != "--quiet";
  });
  // Brings the first word that is not a quiet option to the front and keeps the order of the rest:
  // "-q stats a.hst" becomes "stats -q a.hst". Without a leading -q nothing moves.
  if (quietEnd != words.end()) std::rotate(words.begin(), quietEnd, quietEnd + 1);
  // The rotation changes the words but not the iterators, so quietEnd can still be compared: it
  // equals the end when there were only quiet options, as in a lone "-q".
  if (words.empty() || quietEnd == words.end()) return UsageFailure("no command given");
  if (words[0] == "--help" || words[0] == "-h") return PrintText(UsageText());
  if (words[0] == "--version" || words[0] == "-V") return PrintText(VersionText());
  const Command* command = FindCommand(words[0]);
  if (command == nullptr) return UsageFailure("unknown command: " + words[0]);
  // The command name goes, so that ParseArgs sees only options and files and does not take it for
  // a positional argument.
  words.erase(words.begin());
  // Asked before the options are parsed, so a help request is answered even next to an unknown
  // option or a missing file.
  if (AsksForHelp(words)) return PrintText(UsageText());

  // The flush comes last, after failed and cancelled commands too, because a late write error must
  // still be able to change the exit status.
  return FlushStdout(RunCommand(*command, words));
}
