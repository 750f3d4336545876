#pragma once

#include <string>
#include <vector>

// Runs the built korvane-cli and collects what it wrote.
struct CliResult {
  int status;  // exit status, or 128 + signal number when a signal ended it
  std::string out;
  std::string err;
};

struct CliRunOptions {
  // Starts the program with a SIGINT already pending (blocked, then raised in
  // the child before exec): it arrives the moment the program unblocks it, as
  // a Ctrl-C pressed right at the start would.
  bool sigintPending = false;
  // Folder the program starts in; empty: the test's own.
  std::string workDir;
};

CliResult RunCli(const std::vector<std::string>& args, CliRunOptions options = {});
