#include "QtNotes.h"

#include <QString>
#include <QtGlobal>

namespace {

// Qt keeps one message handler for the process; the one it replaced is kept
// here to pass the other messages on.
QtMessageHandler previousHandler = nullptr;

void FilterNotes(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg &&
      message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) {
    return;
  }
  if (previousHandler != nullptr) previousHandler(type, context, message);
}

}  // namespace

void DropRuntimeFolderNote() {
  if (previousHandler == nullptr) previousHandler = qInstallMessageHandler(FilterNotes);
}
