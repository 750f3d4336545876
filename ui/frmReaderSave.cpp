// The viewer's Save and Save As: the export of the history file whose report
// is on screen to a CSV file, with the questions and messages around it.

#include "CommonDialog.h"
#include "ExportHistoryCsv.h"
#include "ExportTarget.h"
#include "FileTools.h"
#include "MessageSink.h"
#include "ReaderCommands.h"
#include "frmReader.h"

void frmReader::OnSaveAs() {
  if (busy_ || session_.History().empty()) return;
  const std::string initial = session_.SaveTarget();
  const std::string chosen = saveDialog_ ? saveDialog_(initial) : ShowSaveCsvDialog(initial);
  if (!chosen.empty()) SaveTo(chosen);
}

void frmReader::SaveTo(const std::string& csvPath) {
  // A trend file, a folder or a pipe under the CSV's name is refused before
  // anything opens it.
  const ExportTarget target = CheckExportTarget(csvPath, session_.History());
  if (!target.refusal.empty()) {
    MsgBox(messages_, target.refusal, MsgButtons::Ok, MsgIcon::Error);
    return;
  }
  // A folder that refuses the file (a read-only share, no permission) is told
  // before anything is touched, with the path, and Save As is offered.
  if (const int refusal = NewFileRefusal(csvPath)) {
    if (MsgBox(messages_,
               ErrorMessage(refusal) + ": " + csvPath +
                   "\n\nChoose another folder or name with Save As?",
               MsgButtons::OkCancel, MsgIcon::None) == MsgAnswer::Ok) {
      OnSaveAs();
    }
    return;
  }
  // A file the user agrees to replace stays until the new one takes its place.
  if (target.exists &&
      MsgBox(messages_, "File already exists. Do you wish to overwrite it?\n\n" + csvPath,
             MsgButtons::OkCancel, MsgIcon::None) != MsgAnswer::Ok) {
    return;
  }

  ExportOutcome outcome = ExportOutcome::Failed;
  {
    BusyScope busy(*this, true);
    // The CSV's header block is the report on screen, and its samples come
    // from the trend that report was made of.
    ExportRequest request =
        ExportRequestOf(session_.Trend(), csvPath,
                        target.exists ? ReplaceRule::ReplaceAgreed : ReplaceRule::KeepExisting);
    request.report = ReportText();
    try {
      outcome = ExportHistoryCsv(request, progress_, messages_);
    } catch (...) {
      // The export reports its own failures; this only keeps one that slipped
      // through from ending the program.
      ReportFailure(messages_, progress_);
    }
  }
  // A cut-off CSV named like a finished export must not pass for one.
  if (outcome == ExportOutcome::Cancelled && FileExists(csvPath)) {
    MsgBox(messages_,
           "Export cancelled: " + FileNameOf(csvPath) +
               " holds only the lines written before the cancel.",
           MsgButtons::Ok, MsgIcon::None);
  }
  // The file the user agreed to replace was not given up for part of an export.
  if (outcome == ExportOutcome::CancelledOldKept) {
    MsgBox(messages_, "Export cancelled: " + FileNameOf(csvPath) + " was left as it was.",
           MsgButtons::Ok, MsgIcon::None);
  }
}
