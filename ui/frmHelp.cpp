#include "frmHelp.h"

#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "LayoutUnits.h"
#include "Version.h"

namespace {

// The number in decimal, with leading zeros up to the given count of digits.
std::string Digits(int value, int minDigits) {
  char buffer[16];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, std::abs(long{value})).ptr;
  std::string digits(buffer, end);
  if (static_cast<int>(digits.size()) < minDigits)
    digits.insert(0, static_cast<size_t>(minDigits) - digits.size(), '0');
  return value < 0 ? "-" + digits : digits;
}

const char* const kText1 =
    "Halvex Korvane displays and exports all data from Halvex trend files. This includes data "
    "and HST files from periodic, event, or SPC trends from Halvex v3 to v6.00 or higher. It "
    "reads 2-byte (scaled) trends and 8-byte (unscaled) trends.";
const char* const kText2 =
    "Click the Open button and select the trend file you wish to view. The header information "
    "will be displayed in the left pane of the window. If you wish to see the data (samples) "
    "from a data file, check the Show Data checkbox before opening the data file. Up to 32,768 "
    "samples will be displayed in the right pane. If the file contains more samples, use the "
    "navigation buttons at the bottom of the window to view the first, previous, next, or last "
    "set of samples. If samples haven't been written to (such as a new, empty trend file or an "
    "old file that has been partially overwritten) they will be labeled <Uninitialized data>. "
    "Uninitialized, NA, and GATED samples may be hidden by checking \"Hide Invalid Samples\".";
const char* const kText3 =
    "All information is shown in the raw format as read from the trend file. When possible, it "
    "will be followed by a scaled or formatted value in square brackets.";
const char* const kText5 =
    "When viewing HST files you may press the Save button to save its headers and all samples "
    "from all data files for that trend. The data will be saved in CSV format in the same folder "
    "as the trend data files.";
// How to use the window beyond opening and saving: the chart, Go to time,
// Save As, the recent files, a dropped file and the keys.
const char* const kChartText =
    "Check Chart to see the samples drawn over time below the panes; drag the dotted handle at "
    "its top to make it taller or lower. The wheel zooms the time axis around the pointer and "
    "Ctrl+wheel the value axis under it. Drag to pan; drag with Shift or the right mouse button "
    "to zoom to the band drawn; double-click or press Home to see everything. The + and - keys "
    "zoom, the arrow keys pan, Alt+Left (or Backspace) and Alt+Right go back and forward "
    "through the views shown. Click a sample to show its page with its line selected; the "
    "chart in turn follows the list and brings the selected sample into view. Ctrl+click and "
    "Ctrl+Shift+click set the measuring cursors A and B ([ and ] set them at the pointer, Esc "
    "clears them). Click a legend entry to show or hide its series. \"Add to Chart...\" beside "
    "Chart, or a file dropped on the chart with Ctrl held, adds another trend; a right-click opens "
    "the "
    "chart's menu. The time axis shows UTC or local time, as chosen above the chart.";
const char* const kGoToTimeText =
    "Go to time (Ctrl+G) shows the page of the open data file that holds the first sample at "
    "or after a time, with its line selected. Type the time as the list shows it (mm/dd/yyyy "
    "hh:nn:ss.ttt) or in ISO 8601 (2024-03-01T10:00:00Z, or with an offset such as +01:00), or "
    "paste a line copied from the list. A time without a zone is UTC.";
const char* const kSaveAsText =
    "Save As (Ctrl+Shift+S) saves the same CSV file as Save under a name and in a folder you "
    "choose. A file that exists is replaced only when you agree, and only once the new one is "
    "complete.";
const char* const kRecentText =
    "The arrow at the right of the Trend File box (or Alt+Down) lists the files opened last; "
    "choose one to open it again. A file that no longer opens leaves the list. Open Folder "
    "(Ctrl+Shift+O) lists the trends of a folder with their titles, units, kinds and times; "
    "type in its filter box to find one, sort by any column, press Enter or double-click to "
    "open a trend, or select several and add them to the chart.";
const char* const kDropText =
    "A trend file dropped on the window opens as if chosen with Open. Keys: Ctrl+O Open, "
    "PageUp and PageDown the previous and next page of samples, Ctrl+Home and Ctrl+End the "
    "first and last, Ctrl+C copies the selected lines, Esc cancels a listing or a save, F1 "
    "shows this window.";
const char* const kText4 =
    "For more about the layout and handling of trend files, see the trend file articles in "
    "Halvex's knowledge base.";

// The window's margins and the space between two texts, in layout units; its
// start width and the least width it can be made; the least height of the
// scrolled texts, in lines; what the window system's frame takes at least
// until the frame is known.
constexpr float kMargin = 120;
constexpr float kTextGap = 105;
constexpr float kStartWidth = 7305;
constexpr float kLeastWidth = 4320;
constexpr int kLeastScrolledLines = 4;
constexpr float kFrameAllowanceHeight = 375;

QLabel* AddLabel(QWidget* parent, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

}  // namespace

std::string VersionLine(const std::string& description, int major, int minor, int revision,
                        const std::string& comment) {
  return description + " version " + Digits(major, 1) + "." + Digits(minor, 2) + "." +
         Digits(revision, 4) + " " + comment;
}

frmHelp& frmHelp::Instance() {
  // Never deleted: closing the window only hides it.
  static frmHelp* instance = new frmHelp();
  return *instance;
}

void frmHelp::Show() {
  frmHelp& window = Instance();
  if (!window.isVisible()) window.FitToScreen();
  window.show();
  window.raise();
  window.activateWindow();
}

frmHelp::frmHelp()
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint) {
  setWindowTitle(QStringLiteral("Help"));
  // Never keeps the program running once the viewer window has closed.
  setAttribute(Qt::WA_QuitOnClose, false);

  // The version line and the texts about opening and saving at the top, the
  // note on the knowledge base at the foot; between them, in an area that
  // scrolls when the screen is too low for all, how the rest of the window is
  // used.
  scrolled_ = new QScrollArea(this);
  scrolled_->setObjectName(QStringLiteral("scrUsage"));
  scrolled_->setFrameShape(QFrame::NoFrame);
  scrolled_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scrolled_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scrolled_->setWidgetResizable(false);
  auto* usage = new QWidget;
  usage->setAutoFillBackground(false);
  scrolled_->setWidget(usage);
  scrolled_->viewport()->setAutoFillBackground(false);

  lblVersion_ = AddLabel(this, QStringLiteral("<Version>"));
  top_ = {lblVersion_, AddLabel(this, QString::fromLatin1(kText1)),
          AddLabel(this, QString::fromLatin1(kText2)), AddLabel(this, QString::fromLatin1(kText3)),
          AddLabel(this, QString::fromLatin1(kText5))};
  usage_ = {AddLabel(usage, QString::fromLatin1(kChartText)),
            AddLabel(usage, QString::fromLatin1(kGoToTimeText)),
            AddLabel(usage, QString::fromLatin1(kSaveAsText)),
            AddLabel(usage, QString::fromLatin1(kRecentText)),
            AddLabel(usage, QString::fromLatin1(kDropText))};
  foot_ = AddLabel(this, QString::fromLatin1(kText4));
  texts_ = top_;
  texts_.insert(texts_.end(), usage_.begin(), usage_.end());
  texts_.push_back(foot_);
  lblVersion_->setText(QString::fromLatin1(VersionLine(
      kVersionDescription, kVersionMajor, kVersionMinor, kVersionRevision, kVersionComment)));

  setMinimumWidth(LayoutToPixelsX(*this, kLeastWidth));
  resize(LayoutToPixelsX(*this, kStartWidth), 1);
  resize(width(), LayOutTexts());
  FitToScreen();
}

void frmHelp::FitToScreen() {
  const QScreen* screen = this->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (screen) {
    const QRect room = screen->availableGeometry();
    const int frame = std::max(frameGeometry().height() - height(),
                               LayoutToPixelsY(*this, kFrameAllowanceHeight));
    const int fits = std::max(minimumHeight(), std::min(FullHeight(), room.height() - frame));
    if (fits != height()) resize(width(), fits);
  }
  CentreOnScreen(*this);
  // Centred, a window taller than the room would start above it.
  if (screen && frameGeometry().top() < screen->availableGeometry().top())
    move(x(), screen->availableGeometry().top());
}

int frmHelp::LayOutTexts() {
  const int left = LayoutToPixelsX(*this, kMargin);
  const int textWidth = std::max(1, width() - 2 * left);
  const int gap = LayoutToPixelsY(*this, kTextGap);
  const int margin = LayoutToPixelsY(*this, kMargin);
  // Each text as tall as it wraps at its width, in the platform's font.
  const auto place = [&](QLabel* label, int x, int y, int w) {
    label->setGeometry(x, y, w, label->heightForWidth(w));
    return label->geometry().bottom() + 1 + gap;
  };
  int top = margin;
  for (QLabel* label : top_) top = place(label, left, top, textWidth);
  const int footHeight = foot_->heightForWidth(textWidth);

  // The scrolled texts at the full width, or beside the scroll bar when the
  // window is too low for them.
  const auto layUsage = [&](int w) {
    int y = 0;
    for (QLabel* label : usage_) y = place(label, 0, y, w);
    return y - gap;
  };
  const int room = height() - top - gap - footHeight - margin;
  int usageHeight = layUsage(textWidth);
  fullHeight_ = top + usageHeight + gap + footHeight + margin;
  if (usageHeight > room) {
    usageHeight = layUsage(
        std::max(1, textWidth - scrolled_->verticalScrollBar()->sizeHint().width() - gap / 2));
  }
  scrolled_->widget()->resize(textWidth, usageHeight);
  const int leastRoom = kLeastScrolledLines * QFontMetrics(font()).lineSpacing();
  const int shown = std::max(std::min(usageHeight, room), std::min(usageHeight, leastRoom));
  scrolled_->setGeometry(left, top, textWidth, shown);
  place(foot_, left, top + shown + gap, textWidth);
  // Never shorter than the texts at the top and foot and a few lines of the
  // others; a taller window keeps them all at the top.
  const int least = top + std::min(usageHeight, leastRoom) + gap + footHeight + margin;
  setMinimumHeight(least);
  if (height() < least) resize(width(), least);
  return fullHeight_;
}

void frmHelp::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayOutTexts();
}

void frmHelp::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) LayOutTexts();
}

void frmHelp::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      close();
      event->accept();
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}
