#include "ReaderCommands.h"

#include <exception>
#include <new>

#include "MessageSink.h"
#include "ProgressWindow.h"
#include "TrendError.h"
#include "frmReader.h"

namespace {

// The message for the failure being handled; called only inside a catch block.
// The program's own errors read "Error #N description"; anything else that
// should not have come this far is still named rather than let end the program.
// With a path, a message that names no file of its own is followed by it.
std::string ViewerFailureMessage(const std::string& path) {
  const std::string about = path.empty() ? std::string() : ": " + path;
  try {
    return FailureMessage(path);
  } catch (const std::exception& e) {
    return std::string("Error: ") + e.what() + about;
  } catch (...) {
    return "Error: unknown failure" + about;
  }
}

}  // namespace

void ReportFailure(MessageSink& messages, ProgressWindow& progress) {
  ReportFailure(messages, progress, std::string());
}

void ReportFailure(MessageSink& messages, ProgressWindow& progress, const std::string& path) {
  const std::string message = ViewerFailureMessage(path);
  progress.Hide();
  MsgBox(messages, message, MsgButtons::Ok, MsgIcon::None);
}

void CancelRunningCommand(ProgressWindow& progress) {
  if (auto* window = dynamic_cast<ProgressWindowBase*>(&progress)) window->PressCancel();
}

BusyScope::BusyScope(frmReader& window, bool busyPointer) : window_(window) {
  window_.SetRunning(true);
  if (busyPointer) window_.SetBusyPointer(true);
}

BusyScope::~BusyScope() {
  window_.SetBusyPointer(false);
  window_.SetRunning(false);
}
