#include "TerminalProgress.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "OutputFile.h"
#include "StringTools.h"

namespace {

volatile std::sig_atomic_t interrupted = 0;

// The window whose line is on the terminal now, if any.
TerminalProgressWindow* drawing = nullptr;

// Ends the program by the signal's own default action, without the temporary
// file of an export still being written.
void EndBySignal(int signal) {
  RemovePendingOutput();
  std::signal(signal, SIG_DFL);
  std::raise(signal);  // delivered when the handler returns
}

// The first Ctrl-C asks to cancel; a second one ends the program at once.
extern "C" void OnInterrupt(int signal) {
  if (interrupted) {
    EndBySignal(signal);
    return;
  }
  interrupted = 1;
}

extern "C" void OnFatalSignal(int signal) { EndBySignal(signal); }

// Installs the handler unless the caller set the signal to be ignored.
void Handle(int signal, void (*handler)(int)) {
  struct sigaction previous {};
  if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

void WriteStderr(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

void InstallInterruptHandler() {
  struct sigaction previous {};
  if (sigaction(SIGINT, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) return;
  Handle(SIGINT, OnInterrupt);
  // A SIGINT blocked by whoever started us would never reach the handler.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

bool InterruptRequested() { return interrupted != 0; }

void RemoveOutputOnFatalSignals() {
  for (int signal : {SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) Handle(signal, OnFatalSignal);
}

void ClearProgressLine() {
  if (drawing) drawing->ClearLine();
}

bool ProgressLineWanted(bool quiet, bool writesStdout) {
  return !quiet && isatty(STDERR_FILENO) != 0 && !(writesStdout && isatty(STDOUT_FILENO) != 0);
}

TerminalProgressWindow::TerminalProgressWindow(bool draw) : draw_(draw) {
  if (draw_) drawing = this;
}

TerminalProgressWindow::~TerminalProgressWindow() {
  ClearLine();
  if (drawing == this) drawing = nullptr;
}

void TerminalProgressWindow::Hide() {
  ClearLine();
  ProgressWindowBase::Hide();
}

void TerminalProgressWindow::DrawPercent(int32_t percent) {
  if (!draw_) return;
  std::string text = Text(0).empty() ? Text(1) : Text(0);
  if (!text.empty()) text += ' ';
  text += IntegerText(percent);
  text += '%';
  if (text == drawn_) return;
  drawn_ = text;
  // Blanks wipe what is left of a longer earlier line.
  if (text.size() < drawnWidth_) text.append(drawnWidth_ - text.size(), ' ');
  drawnWidth_ = text.size();
  WriteStderr("\r" + text);
}

void TerminalProgressWindow::ProcessEvents() {
  if (InterruptRequested()) PressCancel();
}

void TerminalProgressWindow::ClearLine() {
  if (drawnWidth_ == 0) return;
  WriteStderr("\r" + std::string(drawnWidth_, ' ') + "\r");
  drawnWidth_ = 0;
  drawn_.clear();
}
