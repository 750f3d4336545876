#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "MessageSink.h"
#include "RecordRange.h"
#include "TrendError.h"

// Exit statuses of korvane-cli.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitCancelled = 130;  // as a shell reports a run ended by Ctrl-C

// Wrong use of the command line; main prints the message and a line that
// points to --help.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct OptionDef {
  std::string_view name;  // "--force", "-o"
  bool takesValue;
};

// The words after the command name: positional arguments in order, and the
// options given with their values (empty for a flag).
struct ParsedArgs {
  std::vector<std::string> positional;
  std::map<std::string, std::string, std::less<>> options;
  bool quiet = false;  // -q or --quiet: no progress line and no "Saved data to"

  bool Has(std::string_view option) const { return options.find(option) != options.end(); }
  std::optional<std::string> Value(std::string_view option) const;
};

// Splits the words by the command's options; "--" ends the options. A long
// option takes its value as the next word or after "=" in its own word
// (--format=tidy); -q and --quiet are every command's. Unknown or repeated
// options, a missing option value and a value given to a flag raise
// UsageError.
ParsedArgs ParseArgs(const std::vector<std::string>& words, const std::vector<OptionDef>& defs);

// The text as a whole number from lo to hi (decimal digits only, no sign or
// blanks); nothing when it is not one.
std::optional<int64_t> WholeNumberIn(std::string_view text, int64_t lo, int64_t hi);

// The range of the command's --from and --to options (open where one is not
// given); UsageError for a text that is no time or a reversed range.
TickRange TimeRangeOption(const ParsedArgs& args);

// Writes "File does not exist: PATH" (or that the name is too long) to
// standard error and returns false when no regular file has the name.
bool CheckFileExists(const std::string& path);

// The line for a file the user named that is not there: "File does not
// exist: PATH" (or that the name is too long).
std::string MissingFileLine(const std::string& path);

// The messages of the readers and the export about the file at `path`,
// passed on to `outer`: one that names neither that file nor another file of
// its trend (TANK.001 of TANK.HST) is followed by ": " and the path. ("Error
// #" texts name their file when they have one, "Saved data to" names the CSV.)
class MessagesAboutFile : public MessageSink {
 public:
  MessagesAboutFile(MessageSink& outer, std::string path) : outer_(outer), path_(std::move(path)) {}
  MsgAnswer Show(const std::string& text, MsgButtons buttons, MsgIcon icon) override;

 private:
  MessageSink& outer_;
  std::string path_;
};

// The line of a failure while working on `path`: its "Error #N description"
// text, followed by ": " and the path unless the error names its file itself.
std::string FailureLine(const TrendError& error, const std::string& path);

// Runs `run` on each file in turn, as `report` and `stats` take several, its
// messages to `messages` naming the file (MessagesAboutFile). With
// more than one file, each file's output is headed "==> FILE <==" on standard
// output as head heads them (a blank line before every heading but the
// first). A file that is not there, or whose run fails with an error, is
// reported and the next file follows; the status is then kExitFailure. A
// cancel ends the run at once with kExitCancelled.
int ForEachFile(const std::vector<std::string>& paths, MessageSink& messages,
                const std::function<int(const std::string& path, MessageSink& messages)>& run);

// Writes bytes to standard output as they are (no line-end translation).
void WriteStdout(std::string_view text);
// The program's name, which begins every message line it writes.
inline constexpr std::string_view kProgramName = "korvane-cli";

// Writes one message line to standard error: "korvane-cli: ", the text and
// LF, on a line of its own when a progress line is showing. A text that begins with "korvane-cli: "
// already is not prefixed again.
void WriteStderrLine(std::string_view text);
// Writes a line that continues the message before it (an item of a list
// under it) as it is.
void WriteStderrContinuation(std::string_view text);
