/*
 * Holds what the commands share: splitting words into options and positionals, turning option
 * texts into checked values, running a command over several files, and writing to the standard
 * streams. Wrong usage is thrown as UsageError and ends the command, while trouble with one file
 * becomes a message line and a status, so that ForEachFile can go on. Message lines all pass
 * through WriteStderrAsItIs, which clears the progress line first.
 */
#include "CliSupport.h"

#include <charconv>
#include <cstdio>
#include <new>

#include "ExportHistoryCsv.h"
#include "FileTools.h"
#include "TerminalProgress.h"

// A flag that was given yields an empty string, not nullopt, so callers can tell an absent option
// from an empty one.
std::optional<std::string> ParsedArgs::Value(std::string_view option) const {
  auto it = options.find(option);
  if (it == options.end()) return std::nullopt;
  return it->second;
}

std::optional<int64_t> WholeNumberIn(std::string_view text, int64_t lo, int64_t hi) {
  // from_chars would accept a leading minus, so the first character must be a digit; the empty
  // test comes first because front() needs a character.
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  int64_t n = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, n);
  // "12x" fails because ptr stops at the x, and a number too large for int64_t fails through ec.
  if (ec != std::errc() || ptr != end || n < lo || n > hi) return std::nullopt;
  return n;
}

ParsedArgs ParseArgs(const std::vector<std::string>& words, const std::vector<OptionDef>& defs) {
  ParsedArgs parsed;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // A lone "-" and an empty word count as positional, as does everything after "--", even a word
    // such as "-x".
    if (optionsEnded || word.size() < 2 || word[0] != '-') {
      parsed.positional.push_back(word);
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    // Handled before the table lookup, so no command has to list it, and giving it twice does no
    // harm.
    if (word == "-q" || word == "--quiet") {
      parsed.quiet = true;
      continue;
    }
    // --name=value gives a long option its value in the same word.
    const std::size_t equals = word.rfind("--", 0) == 0 ? word.find('=') : std::string::npos;
    // With no "=" the position is npos and the whole word is the name. Only the first "=" splits:
    // --name=a=b gives the value "a=b". A short option is not split, so "-o=x" is looked up whole.
    const std::string name = word.substr(0, equals);
    const OptionDef* def = nullptr;
    for (const OptionDef& d : defs) {
      if (d.name == name) def = &d;
    }
    if (def == nullptr) throw UsageError("unknown option: " + name);
    if (parsed.Has(name)) throw UsageError("option given twice: " + name);
    std::string value;
    if (equals != std::string::npos) {
      if (!def->takesValue) throw UsageError("option " + name + " takes no value");
      // May be empty, as in "--out-dir="; whether that is acceptable is left to the command.
      value = word.substr(equals + 1);
    } else if (def->takesValue) {
      if (i + 1 >= words.size()) throw UsageError("option " + name + " needs a value");
      // The next word is taken whatever it looks like, so a value may begin with a dash; advancing
      // i keeps it from being parsed again.
      value = words[++i];
    }
    parsed.options.emplace(name, value);
  }
  return parsed;
}

TickRange TimeRangeOption(const ParsedArgs& args) {
  const TimeRangeArgs range = ParseTimeRangeArgs(args.Value("--from"), args.Value("--to"));
  if (!range.error.empty()) throw UsageError(range.error);
  return range.range;
}

bool CheckFileExists(const std::string& path) {
  // The shell has expanded any pattern already: the name is taken as it is.
  if (RegularFileExists(path)) return true;
  WriteStderrLine(MissingFileLine(path));
  return false;
}

std::string MissingFileLine(const std::string& path) {
  return MissingFileReason(path) + ": " + path;
}

MsgAnswer MessagesAboutFile::Show(const std::string& text, MsgButtons buttons, MsgIcon icon) {
  // The file itself, or a file of its trend (TANK.001 of TANK.HST), or a CSV
  // named after it.
  const bool namesFile = text.find(StripExtension(path_) + ".") != std::string::npos ||
                         text.rfind("Error #", 0) == 0 || text.rfind(kSavedDataText, 0) == 0;
  return outer_.Show(namesFile ? text : text + ": " + path_, buttons, icon);
}

std::string FailureLine(const TrendError& error, const std::string& path) {
  return error.File().empty() ? error.Message() + ": " + path : error.Message();
}

int ForEachFile(const std::vector<std::string>& paths, MessageSink& messages,
                const std::function<int(const std::string& path, MessageSink& messages)>& run) {
  int status = kExitOk;
  bool headed = false;
  for (const std::string& path : paths) {
    // Tested before the heading is written, so an absent file gets none, and headed still marks
    // the first heading really printed.
    if (!CheckFileExists(path)) {
      status = kExitFailure;
      continue;
    }
    if (paths.size() > 1) {
      WriteStdout(std::string(headed ? "\n" : "") + "==> " + path + " <==\n");
      headed = true;
    }
    // Starts as a failure so that a run ended by one of the exceptions caught below counts as
    // failed.
    int fileStatus = kExitFailure;
    MessagesAboutFile aboutFile(messages, path);
    try {
      fileStatus = run(path, aboutFile);
    } catch (const TrendError& e) {
      WriteStderrLine(FailureLine(e, path));
    } catch (const std::bad_alloc&) {
      WriteStderrLine(ErrorMessage(kErrOutOfMemory) + ": " + path);
    }
    // A cancel outranks failures of earlier files; any other status but kExitOk is folded into
    // kExitFailure below.
    if (fileStatus == kExitCancelled) return kExitCancelled;
    if (fileStatus != kExitOk) status = kExitFailure;
  }
  return status;
}

void WriteStdout(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

namespace {

// The line is taken by value so that its LF can be added and both go out in a single write.
void WriteStderrAsItIs(std::string line) {
  ClearProgressLine();
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

void WriteStderrLine(std::string_view text) {
  const std::string prefix = std::string(kProgramName) + ": ";
  // substr stops at the end of a text shorter than the prefix, so the comparison simply fails and
  // the prefix is added.
  WriteStderrAsItIs(text.substr(0, prefix.size()) == prefix ? std::string(text)
                                                            : prefix + std::string(text));
}

void WriteStderrContinuation(std::string_view text) { WriteStderrAsItIs(std::string(text)); }
