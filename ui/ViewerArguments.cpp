#include "ViewerArguments.h"

#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "StringTools.h"
#include "Version.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

bool IsOption(const std::string& word) { return word.size() > 1 && word[0] == '-'; }

// The options Qt's application object takes out of the command line itself
// (with one dash or two), so that the words can be judged before it exists:
// a wrong option is then answered without a window system.
struct QtOption {
  std::string_view name;  // without its dashes
  bool takesValue;
};
constexpr QtOption kQtOptions[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"geometry", true},
    {"qwindowtitle", true},
    {"title", true},
    {"qwindowicon", true},
    {"icon", true},
    {"session", true},
    {"display", true},
    {"name", true},
    {"visual", true},
    {"style", true},
    {"stylesheet", true},
    {"qmljsdebugger", true},
    {"reverse", false},
    {"widgetcount", false},
    {"testability", false},
    {"sync", false},
    {"nograb", false},
    {"dograb", false},
};

// The Qt option a word is, if it is one; `-style=Fusion` carries its value.
const QtOption* QtOptionOf(const std::string& word, bool& valueAttached) {
  std::string_view name(word);
  name.remove_prefix(name.size() > 2 && name[1] == '-' ? 2 : 1);
  const std::size_t equals = name.find('=');
  valueAttached = equals != std::string_view::npos;
  if (valueAttached) name = name.substr(0, equals);
  for (const QtOption& option : kQtOptions) {
    if (option.name == name && (option.takesValue || !valueAttached)) return &option;
  }
  return nullptr;
}

}  // namespace

ViewerArguments ParseViewerArguments(const std::vector<std::string>& words) {
  ViewerArguments result;
  std::vector<std::string> files;
  std::string unknownOption;
  bool optionsEnded = false;
  // --help and --version win over anything else on the line, wherever they
  // stand before "--", so that they answer even beside a mistyped option.
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    bool valueAttached = false;
    if (!optionsEnded && word == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && (word == "--help" || word == "-h")) {
      result.action = ViewerArguments::Action::Help;
      return result;
    } else if (!optionsEnded && word == "--version") {
      result.action = ViewerArguments::Action::Version;
      return result;
    } else if (!optionsEnded && IsOption(word)) {
      if (const QtOption* qtOption = QtOptionOf(word, valueAttached)) {
        if (qtOption->takesValue && !valueAttached) ++i;  // the value is Qt's too
      } else if (unknownOption.empty()) {
        unknownOption = word;
      }
    } else {
      files.push_back(word);
    }
  }
  if (!unknownOption.empty()) {
    result.action = ViewerArguments::Action::Usage;
    result.problem = "unknown option: " + unknownOption;
  } else if (files.size() > 1) {
    result.action = ViewerArguments::Action::Usage;
    result.problem =
        "one file at a time (" + IntegerText(static_cast<int32_t>(files.size())) + " were given)";
  } else if (files.size() == 1 && files[0].empty()) {
    result.action = ViewerArguments::Action::Usage;
    result.problem = "the file name is empty";
  } else if (files.size() == 1) {
    result.file = AbsolutePathBytes(files[0]);
  }
  return result;
}

std::string AbsolutePathBytes(const std::string& path) {
  std::filesystem::path full(path);
  if (full.is_relative()) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    // Without a current folder the name stays as given; opening it then says
    // what the system says about it.
    if (error) return path;
    full = folder / full;
  }
  std::filesystem::path cleaned;
  for (const std::filesystem::path& part : full) {
    if (part != ".") cleaned /= part;
  }
  std::string text = cleaned.string();
  // A trailing "/." leaves an empty last part; the folder name itself is meant.
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::string ViewerUsageText() {
  return "Usage: korvane [FILE]\n"
         "       korvane --export-chart FILE -o OUT.png|OUT.svg [--size WxH] [--from TIME]\n"
         "               [--to TIME]\n"
         "       korvane --help | --version\n"
         "\n"
         "Shows the header report of a trend history file (NAME.HST) or data file\n"
         "(NAME.000, NAME.001, ...) and lists the samples of a data file. With FILE,\n"
         "the viewer opens it at start, as if it had been chosen with Open; a relative\n"
         "FILE is taken from the current folder.\n"
         "\n"
         "--export-chart draws the chart of FILE into a PNG, or an SVG when OUT ends in\n"
         ".svg, without a window or display (default size 1600x500; TIME is ISO 8601\n"
         "UTC, 2005-01-01T10:00:00.000Z).\n"
         "\n"
         "The same reading and the CSV export without a window: korvane-cli --help.\n";
}

std::string ViewerVersionText() {
  return "korvane " + IntegerText(kVersionMajor) + "." + IntegerText(kVersionMinor) + "." +
         IntegerText(kVersionRevision) + "\n";
}

int ReportViewerArguments(const ViewerArguments& arguments) {
  using Action = ViewerArguments::Action;
  if (arguments.action == Action::Usage) {
    const std::string text = "korvane: " + arguments.problem + "\nTry 'korvane --help'.\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    return kExitUsage;
  }
  const std::string text =
      arguments.action == Action::Version ? ViewerVersionText() : ViewerUsageText();
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (!written || std::fflush(stdout) != 0 || std::ferror(stdout)) {
    const char message[] = "korvane: could not write standard output\n";
    std::fwrite(message, 1, sizeof message - 1, stderr);
    return kExitFailure;
  }
  return kExitOk;
}
