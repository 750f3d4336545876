#include "TerminalProgress.h"

#include <signal.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "StringTools.h"

namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int) { interrupted = 1; }

void WriteStderr(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

void InstallInterruptHandler() {
  struct sigaction previous {};
  if (sigaction(SIGINT, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
  // A SIGINT blocked by whoever started us would never reach the handler.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

bool InterruptRequested() { return interrupted != 0; }

TerminalProgressWindow::~TerminalProgressWindow() { ClearLine(); }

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
