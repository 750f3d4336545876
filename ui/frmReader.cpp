// The viewer's main window: its start and close with the settings kept
// between runs, the busy state of its commands, and the keys and events of
// the window as a whole. The controls, the layout, opening and paging, the
// keys, the desktop and Save have files of their own (frmReader*.cpp).

#include "frmReader.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <algorithm>
#include <cmath>

#include "ChartPane.h"
#include "MessageSink.h"
#include "ReaderCommands.h"
#include "frmHelp.h"

namespace {

// Where the two settings live: INI file of the user, section "Settings".
constexpr const char* kSettingsOrganization = "Korvane";
constexpr const char* kSettingsApplication = "Korvane";
constexpr const char* kSettingsGroup = "Settings";

// The viewer's section of the per-user settings store, open for reading and
// writing; the values reach the store at the latest when it goes.
class ViewerSettings : public QSettings {
 public:
  ViewerSettings()
      : QSettings(QSettings::IniFormat, QSettings::UserScope,
                  QString::fromLatin1(kSettingsOrganization),
                  QString::fromLatin1(kSettingsApplication)) {
    beginGroup(QString::fromLatin1(kSettingsGroup));
  }
};

// The window's own font, which the list uses too: the classic dialog face
// where it exists, else a sans serif of the same metrics.
QFont WindowFont() {
  QFont font;
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                    QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(8.25);
  return font;
}

// "HideInvalid" as stored: only "1" means checked; anything unreadable starts
// the box unchecked.
bool HideInvalidFromSetting(const QString& text) {
  bool ok = false;
  const short value = text.trimmed().toShort(&ok);
  return ok && value == 1;
}

}  // namespace

void ClickableLabel::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  event->accept();
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
  const bool click =
      pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  event->accept();
  if (click) emit clicked();
}

void SetRichTextWrap(QPlainTextEdit* control, bool wordWrap) {
  control->setLineWrapMode(wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

frmReader::frmReader(MessageSink& messages, ProgressWindow& progress, QWidget* parent)
    : QWidget(parent), messages_(messages), progress_(progress) {
  setObjectName(QStringLiteral("frmReader"));
  setWindowTitle(QString::fromLatin1(kAppTitle));
  setFont(WindowFont());
  setAcceptDrops(true);  // a file dropped on the window opens
  CreateControls();
  InstallKeys();
  LoadSettings();
}

frmReader::~frmReader() = default;

void frmReader::LoadSettings() {
  ViewerSettings settings;
  fileBox_->setText(settings.value(QStringLiteral("LastFile"), QString()).toString());
  hideInvalidBox_->setChecked(HideInvalidFromSetting(
      settings.value(QStringLiteral("HideInvalid"), QStringLiteral("0")).toString()));
  chartBox_->setChecked(HideInvalidFromSetting(
      settings.value(QStringLiteral("ShowChart"), QStringLiteral("0")).toString()));
  chartPane_->SetLocalTime(settings.value(QStringLiteral("ChartTime")).toString() ==
                           QStringLiteral("Local"));
  // Kept unless turned off ("0").
  chartPane_->SetKeepSummaries(settings.value(QStringLiteral("KeepChartSummaries")).toString() !=
                               QStringLiteral("0"));
  // The chart's height as the handle left it, in layout units; never below its least.
  bool ok = false;
  const float chartHeight = settings.value(QStringLiteral("ChartHeight")).toString().toFloat(&ok);
  if (ok && std::isfinite(chartHeight)) chartHeight_ = std::max(kChartMinHeight, chartHeight);
  LoadDesktopSettings(settings);
  sampleList_->SetListTabStops(std::vector<int>(std::begin(kTabStops), std::end(kTabStops)));
  SetRichTextWrap(reportPane_, false);
}

void frmReader::SaveSettings() {
  ViewerSettings settings;
  settings.setValue(QStringLiteral("LastFile"), fileBox_->text());
  settings.setValue(QStringLiteral("HideInvalid"),
                    hideInvalidBox_->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
  SaveDesktopSettings(settings);
  settings.setValue(QStringLiteral("ShowChart"),
                    chartBox_->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
  settings.setValue(QStringLiteral("ChartTime"),
                    chartPane_->LocalTime() ? QStringLiteral("Local") : QStringLiteral("UTC"));
  settings.setValue(QStringLiteral("ChartHeight"), QString::number(chartHeight_, 'g', 7));
  settings.setValue(QStringLiteral("KeepChartSummaries"),
                    chartPane_->KeepSummaries() ? QStringLiteral("1") : QStringLiteral("0"));
  settings.sync();
}

std::string frmReader::BoxPath() const { return fileBoxPath_.Get(*fileBox_); }

std::string frmReader::ReportText() const {
  QString text = reportPane_->toPlainText();
  text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  return text.toLatin1().toStdString();
}

void frmReader::SetRunning(bool running) {
  busy_ = running;
  cancelKey_->setEnabled(running);
}

void frmReader::SetBusyPointer(bool busy) {
  if (busy == busyPointer_) return;
  busyPointer_ = busy;
  if (busy) {
    setCursor(Qt::WaitCursor);
  } else {
    unsetCursor();
  }
}

void frmReader::OnSave() {
  if (busy_ || session_.History().empty()) return;
  SaveTo(session_.SaveTarget());
}

void frmReader::OnHelp() { frmHelp::Show(); }

void frmReader::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Enter presses the button that has the focus, else the default button.
    if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
      button->click();
    } else {
      openButton_->click();
    }
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void frmReader::closeEvent(QCloseEvent* event) {
  SaveSettings();
  // A listing or export still running stops at its next progress update.
  if (busy_) CancelRunningCommand(progress_);
  event->accept();
  QCoreApplication::quit();
}

void frmReader::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The font set while the window is made comes before its controls.
  if (!fileFrame_) return;
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    FitControlsToFont();
    LayOut();
  }
}

void frmReader::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOut();
}

float frmReader::ToUnitsX(int pixels) const {
  return static_cast<float>(PixelsToLayoutX(*this, pixels));
}

float frmReader::ToUnitsY(int pixels) const {
  return static_cast<float>(PixelsToLayoutY(*this, pixels));
}
