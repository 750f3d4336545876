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
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <cmath>

#include "QtSampleList.h"
#include "frmReader.h"

namespace {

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
  r.Label1.width = ToUnitsX(Label1->sizeHint().width());
  r.Label1.height = ToUnitsY(Label1->sizeHint().height());
  r.txtfile.height = std::max(start.txtfile.height, ToUnitsY(txtfile->sizeHint().height()));
  fit(r.cmdOpen, start.cmdOpen, *cmdOpen);
  fit(r.chkShowData, start.chkShowData, *chkShowData);
  fit(r.chkHideInvalid, start.chkHideInvalid, *chkHideInvalid);
  fit(r.chkChart, start.chkChart, *chkChart);
  fit(r.cmdSaveAs, start.cmdSaveAs, *cmdSaveAs);
  fit(r.cmdSave, start.cmdSave, *cmdSave);
  fit(r.cmdHelp, start.cmdHelp, *cmdHelp);

  r.txtfile.left = std::max(start.txtfile.left, Right(r.Label1) + kCaptionGap);
  r.chkHideInvalid.left = std::max(start.chkHideInvalid.left, Right(r.chkShowData) + kCaptionGap);
  r.chkChart.left = std::max(start.chkChart.left, Right(r.chkHideInvalid) + kCaptionGap);
  const float rowTop =
      std::max(start.chkShowData.top,
               std::max({Bottom(r.Label1), Bottom(r.txtfile), Bottom(r.cmdOpen)}) + kRowGap);
  float rowBottom = 0;
  for (UnitRect* inRow :
       {&r.chkShowData, &r.chkHideInvalid, &r.chkChart, &r.cmdSaveAs, &r.cmdSave, &r.cmdHelp}) {
    inRow->top = rowTop;
    rowBottom = std::max(rowBottom, Bottom(*inRow));
  }
  r.fraFile.height = std::max(start.fraFile.height, rowBottom + kMargin);
  r.rtfDescription.top = r.lstData.top =
      std::max(start.rtfDescription.top, Bottom(r.fraFile) + kRowGap);

  // These keep their place whatever the window's size; the rest is placed
  // by the resize.
  PlaceInLayoutUnits(*Label1, r.Label1);
  PlaceInLayoutUnits(*chkShowData, r.chkShowData);
  PlaceInLayoutUnits(*chkHideInvalid, r.chkHideInvalid);
  PlaceInLayoutUnits(*chkChart, r.chkChart);
}

float frmReader::ListLeastWidth() const {
  float least = fraNavigation->isHidden() ? 0 : rects_.fraNavigation.width;
  if (!lblPage->isHidden()) least += ToUnitsX(lblPage->sizeHint().width()) + kMargin;
  return least;
}

float frmReader::LeastPanesBottom() const {
  const int lines = kLeastListLines * LineHeight(QFontMetricsF(lstData->font())) +
                    lstData->horizontalScrollBar()->sizeHint().height() + 2 * lstData->frameWidth();
  return rects_.lstData.top + ToUnitsY(lines) + kMargin + rects_.fraNavigation.height + kMargin;
}

QSize frmReader::LeastOuterSize() const {
  const ControlRects& r = rects_;
  // The file box's row: the box with room for a path, then Open.
  const QFontMetrics boxFont(txtfile->font());
  const int boxFrame = 2 * txtfile->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
  const float fileBox =
      ToUnitsX(kLeastFileBoxCharacters * boxFont.averageCharWidth() + boxFrame + 4);
  const float fileRow = r.txtfile.left + fileBox + kMargin + r.cmdOpen.width + kMargin;
  // The buttons' row: every control laid from the left (the check boxes),
  // then Save As, Save and Help from the right.
  float leftEnd = 0;
  for (const QWidget* control : fraFile->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (control == cmdSaveAs || control == cmdSave || control == cmdHelp) continue;
    if (ToUnitsY(control->y()) + 1 < r.chkShowData.top) continue;  // the file box's row
    leftEnd = std::max(leftEnd, ToUnitsX(control->geometry().right() + 1));
  }
  const float buttonRow = leftEnd + kMargin + r.cmdSaveAs.width + kMargin + r.cmdSave.width +
                          kMargin + r.cmdHelp.width + kMargin;
  // The panes: the report may close up, the list keeps what is shown under it.
  const float panes = kMargin + r.picSplitter.width + ListLeastWidth() + kMargin;
  const float innerWidth = std::max(r.fraFile.left + std::max(fileRow, buttonRow) + kMargin, panes);

  const float innerHeight = LeastPanesBottom() + (chkChart->isChecked() ? kChartMinHeight : 0);

  const QSize frameExtra = frameGeometry().size() - size();
  const auto pixels = [](float units, double dpi) {
    return static_cast<int>(std::ceil(units * dpi / kLayoutUnitsPerInch));
  };
  return {std::max(pixels(kMinOuterWidth, logicalDpiX()),
                   pixels(innerWidth, logicalDpiX()) + frameExtra.width()),
          std::max(pixels(kMinOuterHeight, logicalDpiY()),
                   pixels(innerHeight, logicalDpiY()) + frameExtra.height())};
}
