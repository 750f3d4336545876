// The main window's keys and its Go to time command.

#include <QCheckBox>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <optional>

#include "BinaryFile.h"
#include "DateTimeTools.h"
#include "GoToTime.h"
#include "MessageSink.h"
#include "ReaderCommands.h"
#include "SampleSearch.h"
#include "TrendError.h"
#include "clsDataHeader.h"
#include "frmReader.h"

namespace {

std::string TimeText(int64_t ticks) {
  try {
    return FormatTimeText(TimeValue::FromTicks(ticks), -1, -1);
  } catch (const TrendError&) {
    return "(a time the list cannot show)";
  }
}

// Lets a text pane keep the keys it moves through its text with, before the
// window's page keys see them.
class TextPaneKeys : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ShortcutOverride) {
      const auto* key = static_cast<QKeyEvent*>(event);
      const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
      const bool pageKey = (key->key() == Qt::Key_PageDown || key->key() == Qt::Key_PageUp) &&
                           modifiers == Qt::NoModifier;
      const bool endKey = (key->key() == Qt::Key_Home || key->key() == Qt::Key_End) &&
                          modifiers == Qt::ControlModifier;
      if (pageKey || endKey) {
        event->accept();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

std::optional<QString> AskForTime(QWidget* parent, const QString& initial) {
  bool ok = false;
  const QString text = QInputDialog::getText(
      parent, QString::fromLatin1(kAppTitle),
      QStringLiteral("Go to the first sample at or after (UTC):\n"
                     "mm/dd/yyyy hh:nn:ss.ttt as the list shows it, yyyy-mm-ddThh:mm:ss,\n"
                     "or a line copied from the list"),
      QLineEdit::Normal, initial, &ok);
  return ok ? std::optional<QString>(text) : std::nullopt;
}

}  // namespace

void frmReader::InstallKeys() {
  struct Key {
    QKeySequence keys;
    std::function<void()> action;
  };
  // The page keys act only where their page control is shown; in the report
  // pane they scroll the report, as they do in any text pane.
  const Key keys[] = {
      {QKeySequence(Qt::Key_PageDown), [this] { PageKey(nextPage_); }},
      {QKeySequence(Qt::Key_PageUp), [this] { PageKey(previousPage_); }},
      {QKeySequence(Qt::CTRL | Qt::Key_End), [this] { PageKey(lastPage_); }},
      {QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { PageKey(firstPage_); }},
      {QKeySequence(Qt::CTRL | Qt::Key_O), [this] { OnOpen(); }},
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), [this] { OpenFolder(); }},
      {QKeySequence(Qt::Key_F1), [this] { OnHelp(); }},
      {QKeySequence(Qt::CTRL | Qt::Key_S),
       [this] {
         if (!saveButton_->isHidden()) OnSave();
       }},
      {QKeySequence(Qt::CTRL | Qt::Key_G), [this] { GoToTime(); }},
      {QKeySequence(Qt::ALT | Qt::Key_Down), [this] { ShowRecentMenu(); }},
  };
  for (const Key& key : keys) {
    auto* shortcut = new QShortcut(key.keys, this);
    connect(shortcut, &QShortcut::activated, this, key.action);
  }
  reportPane_->installEventFilter(new TextPaneKeys(reportPane_));
}

void frmReader::PageKey(ClickableLabel* control) {
  if (busy_ || pageControls_->isHidden() || control->isHidden()) return;
  // The list is hidden while it is filled, which sends the focus on; paging
  // from the list keeps it there, so the next key pages again.
  const bool listHadFocus = sampleView_->hasFocus();
  emit control->clicked();
  if (listHadFocus) sampleView_->setFocus();
}

void frmReader::GoToTime() {
  if (busy_) return;
  if (session_.DataFile().empty() || !showDataBox_->isChecked()) {
    MsgBox(messages_, "Go to time needs a data file open with Show Data checked.", MsgButtons::Ok,
           MsgIcon::None);
    return;
  }
  // The dialog starts with the time of the selected line, else the first one.
  const QModelIndex current = sampleView_->currentIndex();
  const QString initial = TimeOfListLine(sampleList_->Item(current.isValid() ? current.row() : 0));
  const std::optional<QString> typed =
      timePrompt_ ? timePrompt_(initial) : AskForTime(this, initial);
  if (!typed) return;
  std::string why;
  const std::optional<int64_t> ticks = TypedTimeTicks(*typed, &why);
  if (!ticks) {
    MsgBox(messages_,
           "Not a time: \"" + typed->toStdString() + "\" (" + why +
               "). Type it as the list shows it (mm/dd/yyyy hh:nn:ss.ttt) or in ISO 8601 "
               "(yyyy-mm-ddThh:mm:ss), in UTC.",
           MsgButtons::Ok, MsgIcon::None);
    return;
  }

  TimeSearchResult found;
  try {
    BusyScope busy(*this, true);
    // The header as the data file was opened: its messages were shown then.
    BinaryFile file(session_.DataFile());
    found = FindSampleAtOrAfter(*session_.Trend().data->header(), file, *ticks);
  } catch (...) {
    ReportFailure(messages_, progress_, session_.DataFile());
    return;
  }

  using Where = TimeSearchResult::Where;
  const std::string wanted = TimeText(*ticks);
  // Each answer about "this data file" is followed by its path.
  const std::string file = "\n\n" + session_.DataFile();
  switch (found.where) {
    case Where::NoSamples:
      MsgBox(messages_, "This data file holds no samples." + file, MsgButtons::Ok, MsgIcon::None);
      return;
    case Where::Before:
      MsgBox(messages_,
             wanted + " lies before this data file: its first sample is at " +
                 TimeText(found.firstTicks) + "." + file,
             MsgButtons::Ok, MsgIcon::None);
      return;
    case Where::After:
      MsgBox(messages_,
             wanted + " lies after this data file: no sample is at or after it (the latest is at " +
                 TimeText(found.lastTicks) + ")." + file,
             MsgButtons::Ok, MsgIcon::None);
      return;
    case Where::Found:
      break;
  }
  if (ShowPage(ViewerSession::PageHolding(found.sampleNo)) &&
      sampleList_->SelectSample(found.sampleNo)) {
    sampleView_->setFocus();
  }
}
