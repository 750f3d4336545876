#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "ProgressWindow.h"

// Ctrl-C (SIGINT) becomes a request to cancel: the handler only sets a flag,
// which the progress window turns into its Cancel button at the next progress
// point. The handler is one-shot, so a second Ctrl-C ends the program at once.
// A SIGINT that the caller set to be ignored stays ignored.
void InstallInterruptHandler();
bool InterruptRequested();

// Signals that end the program (a second Ctrl-C, SIGTERM, SIGHUP, SIGQUIT,
// SIGPIPE) first remove the temporary file of an export still being written;
// the signal then ends the program as before. Signals set to be ignored stay
// ignored.
void RemoveOutputOnFatalSignals();

// Wipes the progress line, if one is showing, so that a message starts at the
// beginning of a line of its own; the next progress update draws it again.
void ClearProgressLine();

// Whether a progress line is drawn: standard error is a terminal, -q was not
// given, and for a command that writes to standard output, that is not a
// terminal too (the line would break into the output).
bool ProgressLineWanted(bool quiet, bool writesStdout);

// The progress window of the command-line tool: the current text and the
// percentage as one line on standard error, rewritten in place, when drawing
// is on (standard error is a terminal). Cancel comes from Ctrl-C either way.
class TerminalProgressWindow : public ProgressWindowBase {
 public:
  explicit TerminalProgressWindow(bool draw);
  ~TerminalProgressWindow() override;
  TerminalProgressWindow(const TerminalProgressWindow&) = delete;
  TerminalProgressWindow& operator=(const TerminalProgressWindow&) = delete;

  void Hide() override;
  void ClearLine();

 protected:
  void DrawPercent(int32_t percent) override;
  void ProcessEvents() override;

 private:
  bool draw_;
  std::size_t drawnWidth_ = 0;
  std::string drawn_;  // the text on the line now, so an unchanged one is not redrawn
};
