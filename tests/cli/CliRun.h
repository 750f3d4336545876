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
  // The program to run instead of korvane-cli (the viewer's chart export).
  std::string program;
  // Starts the program with a SIGINT already pending (blocked, then raised in
  // the child before exec): it arrives the moment the program unblocks it, as
  // a Ctrl-C pressed right at the start would.
  bool sigintPending = false;
  // Folder the program starts in; empty: the test's own.
  std::string workDir;
  // Standard descriptors (1, 2) the program starts with closed, as under
  // `>&-` and `2>&-`.
  std::vector<int> closed;
  // Where standard output goes instead of a file the runner reads back
  // ("/dev/full" for a full disk).
  std::string stdoutPath;
  // Standard error is a terminal (a pseudo-terminal the runner reads).
  bool stderrTerminal = false;
};

CliResult RunCli(const std::vector<std::string>& args, CliRunOptions options = {});

// A run started and not yet waited for, whose standard error is a pipe the
// runner fills before the start so that only `room` bytes fit: the program
// writes messages until the next one no longer fits, and waits there until
// ReleaseAndWait reads the pipe.
class CliProcess {
 public:
  CliProcess(const std::vector<std::string>& args, std::size_t room);
  ~CliProcess();
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  // Waits until the pipe is full: the program has written messages that fill
  // the room and now waits at the next one. False when it ended instead.
  bool WaitUntilHeld();
  // Sends the program a signal.
  void Signal(int signal);
  // Reads the pipe to its end, waits for the program and returns what it
  // wrote to standard error (without the filler).
  CliResult ReleaseAndWait();

 private:
  int pid_ = -1;
  int err_ = -1;
  int capacity_ = 0;
  std::size_t filler_ = 0;
};
