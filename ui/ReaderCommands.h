#pragma once

// What the viewer's commands (open, the page controls, save) share: the busy
// state that refuses a second command while one runs, the one way a failed
// command is reported, and the cancel that Esc and closing the window send.

#include <string>

#include "MessageSink.h"
#include "ProgressWindow.h"
#include "TrendError.h"  // ErrorMessage, for the commands' messages

class frmReader;

// Ends a command that failed: the progress window goes, then a message box
// (OK, no icon) names the failure. Call only inside a catch block.
void ReportFailure(MessageSink& messages, ProgressWindow& progress);
// The same for a failure about the file at path (opening it, listing it): a
// message that names no file is followed by ": " and the path.
void ReportFailure(MessageSink& messages, ProgressWindow& progress, const std::string& path);

// Presses the progress window's Cancel, as its button does: a running
// listing or export stops at its next progress update.
void CancelRunningCommand(ProgressWindow& progress);

// Marks the window busy for the life of a command, so that the commands that
// arrive while the progress window lets events run are refused and Esc
// cancels, and gives the normal pointer back on every way out.
class BusyScope {
 public:
  // busyPointer: show the busy pointer now; the export sets it itself once
  // its history file has loaded.
  BusyScope(frmReader& window, bool busyPointer);
  ~BusyScope();
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  frmReader& window_;
};
