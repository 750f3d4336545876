#include "CliRun.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "TrendWriter.h"

CliResult RunCli(const std::vector<std::string>& args, CliRunOptions options) {
  trendwriter::TempDir dir;
  std::string outPath = dir.PathOf("stdout");
  std::string errPath = dir.PathOf("stderr");
  std::vector<char*> argv;
  std::string program = KORVANE_CLI_PATH;
  argv.push_back(program.data());
  std::vector<std::string> words = args;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Only async-signal-safe calls between fork and exec.
    int in = open("/dev/null", O_RDONLY);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    if (!options.workDir.empty() && chdir(options.workDir.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    signal(SIGINT, SIG_DFL);
    if (options.sigintPending) {
      sigprocmask(SIG_BLOCK, &set, nullptr);
      raise(SIGINT);
    } else {
      sigprocmask(SIG_UNBLOCK, &set, nullptr);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  CliResult result;
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  result.out = trendwriter::ReadFileBytes(outPath);
  result.err = trendwriter::ReadFileBytes(errPath);
  return result;
}
