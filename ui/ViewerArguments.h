#pragma once

#include <string>
#include <vector>

// What the viewer's command line asks for: `korvane [FILE]`, `korvane --help`,
// `korvane --version`. Words are bytes as the system passed them, so a file
// name that is not valid UTF-8 reaches the file system unchanged.
struct ViewerArguments {
  enum class Action { Run, Help, Version, Usage };
  Action action = Action::Run;
  std::string file;     // absolute path of FILE (bytes); empty when none was given
  std::string problem;  // what is wrong with the words (Action::Usage)
};

// Reads the words after the program name. "--" ends the options; a relative
// FILE is taken from the current folder. The options of Qt's application
// object (-platform NAME, -style=NAME, -reverse, ...) are passed over with
// their values, so the words are judged before the window system is reached.
ViewerArguments ParseViewerArguments(const std::vector<std::string>& words);

std::string ViewerUsageText();
std::string ViewerVersionText();

// An absolute form of `path` (bytes): relative paths are joined to the current
// folder and "." parts are dropped; ".." stays, since it means what it says
// only after symbolic links are followed.
std::string AbsolutePathBytes(const std::string& path);

// Writes the help or version text to standard output, or the usage problem
// and a line that points to --help to standard error, and gives the exit status: 0, 1 when standard
// output cannot be written, 2 for wrong usage. Only for actions other than Run.
int ReportViewerArguments(const ViewerArguments& arguments);
