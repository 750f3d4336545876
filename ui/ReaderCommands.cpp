#include "ReaderCommands.h"

#include <exception>
#include <new>

#include "MessageBoxes.h"
#include "ProgressWindow.h"
#include "TrendError.h"
#include "frmReader.h"

namespace {

// The message for the failure being handled; called only inside a catch block.
// The program's own errors read "Error #N description"; anything else that
// should not have come this far is still named rather than let end the program.
std::string FailureMessage() {
  try {
    throw;
  } catch (const TrendError& e) {
    return e.Message();
  } catch (const std::bad_alloc&) {
    return ErrorMessage(kErrOutOfMemory);
  } catch (const std::exception& e) {
    return std::string("Error: ") + e.what();
  } catch (...) {
    return "Error: unknown failure";
  }
}

}  // namespace

void ReportFailure() {
  const std::string message = FailureMessage();
  StatusBar().Hide();
  MsgBox(message, MsgButtons::Ok, MsgIcon::None);
}

void CancelRunningCommand() {
  if (auto* progress = dynamic_cast<ProgressWindowBase*>(&StatusBar())) progress->PressCancel();
}

BusyScope::BusyScope(frmReader& window, bool busyPointer) : window_(window) {
  window_.SetRunning(true);
  if (busyPointer) window_.SetBusyPointer(true);
}

BusyScope::~BusyScope() {
  window_.SetBusyPointer(false);
  window_.SetRunning(false);
}
