// How the viewer window fits its controls to the platform's font: captions
// that need more room than the start layout gives them grow and push along
// what lies right of or below them, and the window's least size follows from
// the controls as laid out, so that nothing overlaps when it is made small.

#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRubberBand>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "ChartPane.h"
#include "QtSampleList.h"
#include "frmReader.h"

namespace {

// The splitter's place in a window laid out for the first time.
constexpr float kDefaultSplitRatio = 0.47f;
// The least outer size the layout itself keeps, in layout units.
constexpr float kMinOuterWidth = 6855;
constexpr float kMinOuterHeight = 3000;
// Space between a caption and the control right of it, and between rows.
constexpr float kCaptionGap = 30;
constexpr float kRowGap = 105;
// The file box always keeps room for this many average characters of a path,
// and the list for this many lines with its scroll bar.
constexpr int kLeastFileBoxCharacters = 32;
constexpr int kLeastListLines = 5;

float Right(const UnitRect& r) { return r.left + r.width; }
float Bottom(const UnitRect& r) { return r.top + r.height; }

// Pixels a control needs for its whole caption. A push button's style may ask
// for more than its text needs (a least width for dialog buttons); the text
// and the button's own margins are what must fit.
QSize CaptionSize(const QWidget& control) {
  const QSize hint = control.sizeHint();
  const auto* button = qobject_cast<const QPushButton*>(&control);
  if (!button) return hint;
  QString text = button->text();
  text.remove(QLatin1Char('&'));
  const QStyle* style = button->style();
  const int width = QFontMetrics(button->font()).horizontalAdvance(text) +
                    2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
                    2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
  return {width, QFontMetrics(button->font()).height() +
                     2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button)};
}

}  // namespace

void frmReader::FitControlsToFont() {
  const ControlRects& start = kStartRects;
  ControlRects& r = rects_;
  const auto fit = [this](UnitRect& rect, const UnitRect& from, const QWidget& control) {
    const QSize needed = CaptionSize(control);
    rect.width = std::max(from.width, ToUnitsX(needed.width()));
    rect.height = std::max(from.height, ToUnitsY(needed.height()));
  };
  // The label is sized to its text.
  r.Label1.width = ToUnitsX(fileLabel_->sizeHint().width());
  r.Label1.height = ToUnitsY(fileLabel_->sizeHint().height());
  r.txtfile.height = std::max(start.txtfile.height, ToUnitsY(fileBox_->sizeHint().height()));
  fit(r.cmdOpen, start.cmdOpen, *openButton_);
  fit(r.chkShowData, start.chkShowData, *showDataBox_);
  fit(r.chkHideInvalid, start.chkHideInvalid, *hideInvalidBox_);
  fit(r.chkChart, start.chkChart, *chartBox_);
  fit(r.cmdAddToChart, start.cmdAddToChart, *addToChartButton_);
  fit(r.cmdSaveAs, start.cmdSaveAs, *saveAsButton_);
  fit(r.cmdSave, start.cmdSave, *saveButton_);
  fit(r.cmdHelp, start.cmdHelp, *helpButton_);

  r.txtfile.left = std::max(start.txtfile.left, Right(r.Label1) + kCaptionGap);
  r.chkHideInvalid.left = std::max(start.chkHideInvalid.left, Right(r.chkShowData) + kCaptionGap);
  r.chkChart.left = std::max(start.chkChart.left, Right(r.chkHideInvalid) + kCaptionGap);
  r.cmdAddToChart.left = std::max(start.cmdAddToChart.left, Right(r.chkChart) + kMargin);
  const float rowTop =
      std::max(start.chkShowData.top,
               std::max({Bottom(r.Label1), Bottom(r.txtfile), Bottom(r.cmdOpen)}) + kRowGap);
  float rowBottom = 0;
  for (UnitRect* inRow : {&r.chkShowData, &r.chkHideInvalid, &r.chkChart, &r.cmdAddToChart,
                          &r.cmdSaveAs, &r.cmdSave, &r.cmdHelp}) {
    inRow->top = rowTop;
    rowBottom = std::max(rowBottom, Bottom(*inRow));
  }
  r.fraFile.height = std::max(start.fraFile.height, rowBottom + kMargin);
  r.rtfDescription.top = r.lstData.top =
      std::max(start.rtfDescription.top, Bottom(r.fraFile) + kRowGap);

  // These keep their place whatever the window's size; the rest is placed
  // by the resize.
  PlaceInLayoutUnits(*fileLabel_, r.Label1);
  PlaceInLayoutUnits(*showDataBox_, r.chkShowData);
  PlaceInLayoutUnits(*hideInvalidBox_, r.chkHideInvalid);
  PlaceInLayoutUnits(*chartBox_, r.chkChart);
  PlaceInLayoutUnits(*addToChartButton_, r.cmdAddToChart);
}

float frmReader::ListLeastWidth() const {
  float least = pageControls_->isHidden() ? 0 : rects_.fraNavigation.width;
  if (!pageLabel_->isHidden()) least += ToUnitsX(pageLabel_->sizeHint().width()) + kMargin;
  return least;
}

float frmReader::LeastPanesBottom() const {
  const int lines = kLeastListLines * LineHeight(QFontMetricsF(sampleView_->font())) +
                    sampleView_->horizontalScrollBar()->sizeHint().height() +
                    2 * sampleView_->frameWidth();
  return rects_.lstData.top + ToUnitsY(lines) + kMargin + rects_.fraNavigation.height + kMargin;
}

float frmReader::ChartLeastHeight() const {
  return std::max(kChartMinHeight, ToUnitsY(chartPane_->LeastHeight()));
}

QSize frmReader::LeastOuterSize() const {
  const ControlRects& r = rects_;
  // The file box's row: the box with room for a path, then Open.
  const QFontMetrics boxFont(fileBox_->font());
  const int boxFrame = 2 * fileBox_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
  const float fileBox =
      ToUnitsX(kLeastFileBoxCharacters * boxFont.averageCharWidth() + boxFrame + 4);
  const float fileRow = r.txtfile.left + fileBox + kMargin + r.cmdOpen.width + kMargin;
  // The buttons' row: every control laid from the left (the check boxes),
  // then Save As, Save and Help from the right.
  float leftEnd = 0;
  for (const QWidget* control : fileFrame_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (control == saveAsButton_ || control == saveButton_ || control == helpButton_) continue;
    if (ToUnitsY(control->y()) + 1 < r.chkShowData.top) continue;  // the file box's row
    leftEnd = std::max(leftEnd, ToUnitsX(control->geometry().right() + 1));
  }
  const float buttonRow = leftEnd + kMargin + r.cmdSaveAs.width + kMargin + r.cmdSave.width +
                          kMargin + r.cmdHelp.width + kMargin;
  // The panes: the report may close up, the list keeps what is shown under it.
  const float panes = kMargin + r.picSplitter.width + ListLeastWidth() + kMargin;
  const float innerWidth = std::max(r.fraFile.left + std::max(fileRow, buttonRow) + kMargin, panes);

  const float innerHeight = LeastPanesBottom() + (chartBox_->isChecked() ? ChartLeastHeight() : 0);

  const QSize frameExtra = frameGeometry().size() - size();
  const auto pixels = [](float units, double dpi) {
    return static_cast<int>(std::ceil(units * dpi / kLayoutUnitsPerInch));
  };
  return {std::max(pixels(kMinOuterWidth, logicalDpiX()),
                   pixels(innerWidth, logicalDpiX()) + frameExtra.width()),
          std::max(pixels(kMinOuterHeight, logicalDpiY()),
                   pixels(innerHeight, logicalDpiY()) + frameExtra.height())};
}

void frmReader::LayOut() {
  if (SplitRatio == 0) SplitRatio = kDefaultSplitRatio;
  if (isMinimized()) return;

  // Too small: make the outer size the least allowed; that raises a new resize.
  const QSize frameExtra = frameGeometry().size() - size();
  const QSize least = LeastOuterSize();
  QSize wanted = size();
  if (width() + frameExtra.width() < least.width()) {
    wanted.setWidth(least.width() - frameExtra.width());
  }
  if (height() + frameExtra.height() < least.height()) {
    wanted.setHeight(least.height() - frameExtra.height());
  }
  // The window system learns the least size too, so that a drag stops there.
  setMinimumSize(least - frameExtra);
  if (wanted != size()) resize(wanted);
  // The size as it is now: a resize that took effect at once has laid the
  // window out already, and this layout must not undo it with the old size.
  const float W = ToUnitsX(width());
  const float H = ToUnitsY(height());

  // The splitter stays where both panes keep a width of 0 or more, and the
  // list the width of what is shown under it.
  ControlRects& r = rects_;
  r.picSplitter.left =
      std::clamp(W * SplitRatio, kMargin,
                 std::max(kMargin, W - r.picSplitter.width - kMargin - ListLeastWidth()));

  r.fraFile.width = W - 2 * kMargin;
  r.cmdOpen.left = r.fraFile.width - r.cmdOpen.width - kMargin;
  r.cmdHelp.left = r.cmdOpen.left;
  r.cmdSave.left = r.cmdHelp.left - r.cmdSave.width - kMargin;
  r.cmdSaveAs.left = r.cmdSave.left - r.cmdSaveAs.width - kMargin;
  r.txtfile.width = r.cmdOpen.left - r.txtfile.left - kMargin;

  // The chart pane spans the width below both panes; the panes end above it.
  // In a window too low for both, the chart gives up height down to its least
  // before the panes shrink below theirs.
  const bool chart = chartBox_->isChecked();
  const float chartLeast = ChartLeastHeight();
  const float chartHeight =
      std::clamp(H - LeastPanesBottom(), chartLeast, std::max(chartLeast, chartHeight_));
  const float panesBottom = chart ? std::max(r.rtfDescription.top + kMargin, H - chartHeight) : H;
  r.chartPane = {kMargin, panesBottom, W - 2 * kMargin, H - panesBottom - kMargin};

  r.picSplitter.top = r.fraFile.top + r.fraFile.height;
  r.picSplitter.height = panesBottom - r.picSplitter.top;

  r.rtfDescription.width = r.picSplitter.left - kMargin;
  r.rtfDescription.height = panesBottom - (r.rtfDescription.top + kMargin);

  r.lstData.left = r.picSplitter.left + r.picSplitter.width;
  r.lstData.width = W - (r.picSplitter.left + r.picSplitter.width) - kMargin;
  r.fraNavigation.left = r.lstData.left + r.lstData.width - r.fraNavigation.width;
  r.lstData.height = r.rtfDescription.height - r.fraNavigation.height - kMargin;
  r.fraNavigation.top = r.lstData.top + r.lstData.height + kMargin;
  r.lblPage.left = r.lstData.left;
  r.lblPage.top = r.fraNavigation.top;
  r.lblPage.width = r.fraNavigation.left - r.lstData.left - kMargin;

  const std::pair<QWidget*, const UnitRect&> laidOut[] = {
      {fileFrame_, r.fraFile},    {fileBox_, r.txtfile},
      {openButton_, r.cmdOpen},   {helpButton_, r.cmdHelp},
      {saveButton_, r.cmdSave},   {saveAsButton_, r.cmdSaveAs},
      {splitter_, r.picSplitter}, {reportPane_, r.rtfDescription},
      {sampleView_, r.lstData},   {pageControls_, r.fraNavigation},
      {pageLabel_, r.lblPage},    {chartPane_, r.chartPane}};
  for (const auto& [control, rect] : laidOut) {
    PlaceInLayoutUnits(*control, rect);
  }
}

void frmReader::SplitterDropped(QWidget* target, float x) {
  const float W = ToUnitsX(width());
  if (W <= 0) return;
  ControlRects& r = rects_;
  if (target == sampleView_) {
    if (x < r.lstData.width) r.picSplitter.left = r.lstData.left + x - r.picSplitter.width;
  } else if (target == reportPane_) {
    if (x > 0) r.picSplitter.left = r.rtfDescription.left + x;
  } else {
    return;
  }
  SplitRatio = r.picSplitter.left / W;
  LayOut();
}

bool frmReader::eventFilter(QObject* watched, QEvent* event) {
  if (watched == splitter_ && SplitterMouse(event)) return true;
  // The click that began a double-click on the chart is none.
  if (watched == &chartPane_->View() && event->type() == QEvent::MouseButtonDblClick) {
    chartClick_->stop();
  }
  return QWidget::eventFilter(watched, event);
}

bool frmReader::SplitterMouse(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      dragging_ = true;
      dragOffset_ = mouse->position().toPoint().x();
      splitterOutline_->setGeometry(splitter_->geometry());
      splitterOutline_->show();
      splitterOutline_->raise();
      return true;
    }
    case QEvent::MouseMove: {
      if (!dragging_) return false;
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint at = splitter_->mapTo(this, mouse->position().toPoint());
      splitterOutline_->move(at.x() - dragOffset_, splitter_->y());
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (!dragging_ || mouse->button() != Qt::LeftButton) return false;
      dragging_ = false;
      splitterOutline_->hide();
      const QPoint at = splitter_->mapTo(this, mouse->position().toPoint());
      QWidget* target = nullptr;
      if (reportPane_->geometry().contains(at)) target = reportPane_;
      if (sampleView_->geometry().contains(at)) target = sampleView_;
      if (target) SplitterDropped(target, ToUnitsX(at.x() - target->x()));
      return true;
    }
    default:
      return false;
  }
}
