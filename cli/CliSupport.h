#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "RecordRange.h"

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

  bool Has(std::string_view option) const { return options.find(option) != options.end(); }
  std::optional<std::string> Value(std::string_view option) const;
};

// Splits the words by the command's options; "--" ends the options. A long
// option takes its value as the next word or after "=" in its own word
// (--format=tidy). Unknown or repeated
// options, a missing option value and a value given to a flag raise
// UsageError.
ParsedArgs ParseArgs(const std::vector<std::string>& words, const std::vector<OptionDef>& defs);

// The text as a whole number from lo to hi (decimal digits only, no sign or
// blanks); nothing when it is not one.
std::optional<int64_t> WholeNumberIn(std::string_view text, int64_t lo, int64_t hi);

// The range of the command's --from and --to options (open where one is not
// given); UsageError for a text that is no time or a reversed range.
TickRange TimeRangeOption(const ParsedArgs& args);

// Writes "File does not exist:" and the path (or that the name is too long)
// to standard error and returns false when no regular file has the name.
bool CheckFileExists(const std::string& path);

// Writes bytes to standard output as they are (no line-end translation).
void WriteStdout(std::string_view text);
// Writes one line (text and LF) to standard error, on a line of its own when
// a progress line is showing.
void WriteStderrLine(std::string_view text);
