/*
 * Starts a program in a child process by fork and exec, with prepared standard descriptors and
 * signal settings, and turns its end into a CliResult. RunCli makes the whole run in one call:
 * output goes to files read back after the program has ended, while a terminal is read as it runs.
 * CliProcess splits the run around a nearly full pipe: the constructor fills it and starts the
 * program, WaitUntilHeld and Signal act on the run, and ReleaseAndWait drains the pipe. A pid_ of
 * -1 marks a program already waited for.
 */
#include "CliRun.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "TrendWriter.h"

namespace {

// The pointers lead into program and words, so both must stay alive and unchanged until exec; the
// closing nullptr is how execv finds the end.
std::vector<char*> Argv(std::string& program, std::vector<std::string>& words) {
  std::vector<char*> argv;
  argv.push_back(program.data());
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return argv;
}

int WaitFor(pid_t pid) {
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

// Everything a descriptor gives until its end (EIO: the terminal's last
// holder closed it).
std::string ReadToEnd(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      return text;
    }
  }
}

// A pseudo-terminal: the parent keeps the master, the child opens the slave.
int OpenTerminal(std::string& slaveName) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  // ptsname returns a buffer that a later call may overwrite, hence the copy into a string.
  slaveName = ptsname(master);
  return master;
}

}  // namespace

CliResult RunCli(const std::vector<std::string>& args, CliRunOptions options) {
  trendwriter::TempDir dir;
  std::string outPath = options.stdoutPath.empty() ? dir.PathOf("stdout") : options.stdoutPath;
  std::string errPath = dir.PathOf("stderr");
  std::string program = options.program.empty() ? KORVANE_CLI_PATH : options.program;
  std::vector<std::string> words = args;
  std::vector<char*> argv = Argv(program, words);
  int terminal = -1;
  if (options.stderrTerminal) terminal = OpenTerminal(errPath);

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    int in = open("/dev/null", O_RDONLY);
    // Opened before the chdir below, so a relative stdoutPath counts from the test's folder,
    // whereas a relative program path counts from workDir.
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = options.stderrTerminal ? open(errPath.c_str(), O_RDWR | O_NOCTTY)
                                     : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // _exit skips the exit handlers and stdio buffers copied from the test process. Status 126
    // means the set-up failed, 127 below that exec did.
    if (in < 0 || out < 0 || err < 0) _exit(126);
    if (!options.workDir.empty() && chdir(options.workDir.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (int fd : {in, out, err}) {
      if (fd > 2) close(fd);
    }
    if (terminal >= 0) close(terminal);
    // Comes after the dup2 calls, which would otherwise open these descriptors again.
    for (int fd : options.closed) close(fd);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    signal(SIGINT, SIG_DFL);
    if (options.sigintPending) {
      // The signal mask and a pending signal both survive exec, so the raised SIGINT waits for the
      // new program to unblock it.
      sigprocmask(SIG_BLOCK, &set, nullptr);
      raise(SIGINT);
    } else {
      sigprocmask(SIG_UNBLOCK, &set, nullptr);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  CliResult result;
  if (terminal >= 0) {
    // Read while the program runs, so that a full terminal never stops it.
    result.err = ReadToEnd(terminal);
    close(terminal);
  }
  result.status = WaitFor(pid);
  if (options.stdoutPath.empty()) result.out = trendwriter::ReadFileBytes(outPath);
  if (terminal < 0) result.err = trendwriter::ReadFileBytes(errPath);
  return result;
}

CliProcess::CliProcess(const std::vector<std::string>& args, std::size_t room) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
  capacity_ = fcntl(pipeEnds[1], F_GETPIPE_SZ);
  if (capacity_ <= 0 || room >= static_cast<std::size_t>(capacity_)) {
    throw std::runtime_error("pipe too small");
  }
  // Leaves exactly room bytes free: with a capacity of 65536 and a room of 100, the filler takes
  // 65436.
  const std::string filler(static_cast<std::size_t>(capacity_) - room, '.');
  for (std::size_t done = 0; done < filler.size();) {
    const ssize_t put = write(pipeEnds[1], filler.data() + done, filler.size() - done);
    if (put <= 0) throw std::runtime_error("pipe fill failed");
    done += static_cast<std::size_t>(put);
  }
  filler_ = filler.size();
  std::string program = KORVANE_CLI_PATH;
  std::vector<std::string> words = args;
  std::vector<char*> argv = Argv(program, words);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(pipeEnds[1], 2);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    // Signals as a terminal would deliver them, whatever the test runner set.
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  // While the parent held a write end, ReadToEnd would never see the end of the pipe.
  close(pipeEnds[1]);
  err_ = pipeEnds[0];
}

CliProcess::~CliProcess() {
  if (err_ >= 0) close(err_);
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    WaitFor(pid_);
  }
}

bool CliProcess::WaitUntilHeld() {
  for (;;) {
    int queued = 0;
    // FIONREAD counts the filler along with the messages, so the comparison is with the whole
    // capacity.
    if (ioctl(err_, FIONREAD, &queued) == 0 && queued >= capacity_) return true;
    int wstatus = 0;
    // This reaps the program and drops its status; a later ReleaseAndWait then reports -1.
    if (waitpid(pid_, &wstatus, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    usleep(1000);
  }
}

void CliProcess::Signal(int signal) {
  if (pid_ > 0) kill(pid_, signal);
}

CliResult CliProcess::ReleaseAndWait() {
  // Reading must precede the wait: the program may be blocked on the full pipe and could not end
  // until it is drained.
  std::string read = ReadToEnd(err_);
  close(err_);
  err_ = -1;
  CliResult result;
  result.status = pid_ > 0 ? WaitFor(pid_) : -1;
  pid_ = -1;
  result.err = read.size() > filler_ ? read.substr(filler_) : std::string();
  return result;
}
