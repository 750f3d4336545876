/*
 * Turns mouse, wheel and key input into changes of the time view, the cursors and the value axes,
 * and paints the result through PaintChart. Input handlers change view_, scene_ or marks_ and call
 * update(); the paint that follows stores layout_, which later turns pointer positions into ticks,
 * lanes and legend entries. Hit tests therefore refer to the last painted frame. Views pass
 * through back_ and forward_, and Remember has to run while view_ still holds the old view. A
 * TrendError met while painting, hovering or clicking goes to LoseTrends, which drops the trends
 * after the current event.
 */
#include "ChartView.h"

#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <cmath>
#include <cstdlib>

#include "ChartMeasure.h"
#include "DateTimeTools.h"
#include "SampleLine.h"
#include "TrendError.h"

namespace {

constexpr double kZoomStep = 0.8;  // one wheel notch or one + key
constexpr double kPanShare = 0.1;  // of the view, per arrow key
constexpr int kClickSlop = 3;      // pixels a click may move and stay a click
constexpr int kNearPixels = 8;     // a sample this close to the pointer is near
// Passed to AddSamples as the limit for one read; when a read does not succeed under it,
// NearestSample tries a smaller range.
constexpr std::size_t kNearLimit = 4096;
constexpr std::size_t kMostViews = 100;  // kept for Back

}  // namespace

// Mouse tracking delivers moves with no button down, which hovering depends on. The rubber band is
// a child of this widget, so Qt deletes it.
ChartView::ChartView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("chartView"));
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setMinimumSize(200, 120);
  band_ = new QRubberBand(QRubberBand::Rectangle, this);
  band_->hide();
}

ChartView::~ChartView() = default;

// Call after the scene has changed: the whole range is taken from it, and the old history is
// dropped with the old range.
void ChartView::ResetWhole() {
  all_ = scene_.Whole();
  view_ = all_;
  back_.clear();
  forward_.clear();
}

void ChartView::SetTrend(std::shared_ptr<const TrendEnvelope> trend) {
  // The opened trend is trend 0 of the scene; added trends stay after it.
  std::vector<std::shared_ptr<const TrendEnvelope>> added;
  // Without an opened trend, number 0 is itself an added trend, so everything in the scene is kept
  // then. Comparing with the last one kept takes a trend once although it may have several
  // neighbouring series.
  for (const ChartSeries& s : scene_.Series()) {
    if ((s.TrendNo > 0 || !main_) && (added.empty() || added.back() != s.Trend)) {
      added.push_back(s.Trend);
    }
  }
  main_ = std::move(trend);
  message_.clear();
  marks_.page.reset();
  marks_.selected.reset();
  marks_.cursorA.reset();
  marks_.cursorB.reset();
  scene_.Clear();
  if (main_) scene_.AddTrend(main_);
  for (auto& t : added) scene_.AddTrend(std::move(t));
  ResetWhole();
  hoverText_.clear();
  QToolTip::hideText();
  emit HoverChanged(QString());
  emit SceneChanged();
  update();
}

// Unlike RemoveTrend, this shows the whole new range and empties the history.
int32_t ChartView::AddTrend(std::shared_ptr<const TrendEnvelope> trend) {
  if (!main_ && scene_.TrendCount() == 0) message_.clear();
  const int32_t n = scene_.AddTrend(std::move(trend));
  all_ = scene_.Whole();
  view_ = ClampView(all_, all_);
  back_.clear();
  forward_.clear();
  emit SceneChanged();
  Rehover();
  update();
  return n;
}

void ChartView::RemoveTrend(int32_t trendNo) {
  // With a trend opened, number 0 is that trend and cannot be removed here; with none, 0 is an
  // added trend and can be.
  if (trendNo < (main_ ? 1 : 0)) return;
  scene_.RemoveTrend(trendNo);
  all_ = scene_.Whole();
  view_ = ClampView(view_, all_);
  emit SceneChanged();
  Rehover();
  update();
}

void ChartView::SetSeriesShown(int series, bool shown) {
  if (series < 0 || static_cast<std::size_t>(series) >= scene_.Series().size()) return;
  scene_.Series()[static_cast<std::size_t>(series)].Shown = shown;
  emit SceneChanged();
  Rehover();
  update();
}

void ChartView::SetAxis(const QString& units, const AxisSetting& setting) {
  scene_.Axis(units) = setting;
  update();
}

void ChartView::SetMessage(const QString& message) {
  // SetTrend clears message_, so the new text has to be stored after it.
  SetTrend(nullptr);
  message_ = message;
  update();
}

void ChartView::SetLocalTime(bool local) {
  marks_.localTime = local;
  // The readout is made with the localTime setting, so it is rebuilt at once, even under a resting
  // pointer.
  Rehover();
  update();
}

// Samples count from 1. A range that does not fit the file leaves no page marked, as the old mark
// is cleared first.
void ChartView::SetPage(int32_t file, int64_t first, int64_t last) {
  marks_.page.reset();
  if (main_ && file >= 0 && static_cast<std::size_t>(file) < main_->Files().size() && first >= 1 &&
      first <= last && last <= main_->Files()[file]->SampleCount()) {
    const DataFileEnvelope& data = *main_->Files()[file];
    const int64_t a = data.Sample(first, file).Ticks, b = data.Sample(last, file).Ticks;
    // The first and last sample need not be in time order, so the pair is sorted.
    marks_.page = std::pair{std::min(a, b), std::max(a, b)};
  }
  update();
}

void ChartView::MarkSample(int32_t file, int64_t n) {
  marks_.selected.reset();
  if (main_ && file >= 0 && static_cast<std::size_t>(file) < main_->Files().size() && n >= 1 &&
      n <= main_->Files()[file]->SampleCount()) {
    marks_.selected = main_->Files()[file]->Sample(n, file);
  }
  update();
}

// Stores the current view before a change. A view equal to the newest entry is not stored twice,
// so zooming against a limit adds no repeats. Past 100 entries the oldest goes.
void ChartView::Remember() {
  if (!back_.empty() && back_.back() == view_) return;
  back_.push_back(view_);
  if (back_.size() > kMostViews) back_.erase(back_.begin());
  forward_.clear();
}

void ChartView::SetView(TimeView view, bool remember) {
  if (scene_.Series().empty()) return;
  view = ClampView(view, all_);
  // Compared after clamping, so a request that ends at the present view adds no history and causes
  // no repaint.
  if (view == view_) return;
  if (remember) Remember();
  view_ = view;
  Rehover();
  update();
}

void ChartView::ShowAll() { SetView(all_); }

void ChartView::Back() {
  if (back_.empty()) return;
  forward_.push_back(view_);
  view_ = back_.back();
  back_.pop_back();
  Rehover();
  update();
}

void ChartView::Forward() {
  if (forward_.empty()) return;
  back_.push_back(view_);
  view_ = forward_.back();
  forward_.pop_back();
  Rehover();
  update();
}

void ChartView::SetCursor(bool second, std::optional<int64_t> ticks) {
  (second ? marks_.cursorB : marks_.cursorA) = ticks;
  // Measurement depends on the cursors, so listeners are told although no series changed.
  emit SceneChanged();
  update();
}

QString ChartView::Measurement() const {
  if (!marks_.cursorA || !marks_.cursorB) return {};
  try {
    return MeasurementText(scene_, *marks_.cursorA, *marks_.cursorB, marks_.localTime);
  } catch (const TrendError& e) {
    return QStringLiteral("Error #%1 %2").arg(e.Number()).arg(QString::fromLatin1(e.what()));
  }
}

// The text is built now because the exception is gone when the timer fires. The zero timer runs
// from the event loop, after the paint or mouse event that failed, and having this as its context
// cancels it if the widget is destroyed first.
void ChartView::LoseTrends(const TrendError& e) {
  const QString text =
      QStringLiteral("No chart: Error #%1 %2").arg(e.Number()).arg(QString::fromLatin1(e.what()));
  QTimer::singleShot(0, this, [this, text] {
    main_.reset();
    // Emptied before SetMessage, because SetTrend would otherwise carry the added trends over.
    scene_.Clear();
    SetMessage(text);
  });
}

// Asks for a shift that puts the tick in the middle: with a view of 100 to 200 and tick 250, the
// middle is 150 and the shift 100.
void ChartView::EnsureVisible(int64_t ticks) {
  if (!main_ || (ticks >= view_.T0 && ticks <= view_.T1)) return;
  // Not kept for Back: the list moved the view, not the user.
  SetView(PanView(view_, ticks - (view_.T0 + (view_.T1 - view_.T0) / 2), all_), false);
}

// The half pixel aims at the pixel's centre: with the plot's left edge at 60, x 60 gives position
// 0.5. The width is held to at least 1 for a layout that has no plot.
int64_t ChartView::TicksAtX(int x) const {
  return TicksAtPixel(view_, x - layout_.plot.left() + 0.5, std::max(1, layout_.plot.width()));
}

// Keeps no history itself; callers run Remember first.
void ChartView::ZoomAround(int64_t anchor, double factor) {
  if (scene_.Series().empty()) return;
  view_ = ZoomView(view_, anchor, factor, all_);
  Rehover();
  update();
}

// The series index is not checked here, so it must be valid. When a read is refused, the radius
// shrinks by 8, for example 1000, 125, 15, 1, 0, and a refusal at 0 ends the search. A smaller
// range that holds samples still holds the nearest. Of two equally near, the first read wins.
std::optional<EnvelopeSample> ChartView::NearestSample(int series, int64_t t,
                                                       int64_t radius) const {
  const ChartSeries& s = scene_.Series()[static_cast<std::size_t>(series)];
  // Narrower and narrower around t until the samples there are few.
  for (int64_t r = std::max<int64_t>(radius, 0);; r /= 8) {
    std::vector<EnvelopeSample> near;
    const int64_t a = SaturatingAdd(t, -r), b = SaturatingAdd(t, r);
    if (s.Data().AddSamples(a, b, kNearLimit, s.File, near)) {
      const EnvelopeSample* best = nullptr;
      const auto distance = [t](const EnvelopeSample& x) {
        return std::fabs(static_cast<double>(x.Ticks) - static_cast<double>(t));
      };
      for (const EnvelopeSample& x : near) {
        if (!best || distance(x) < distance(*best)) best = &x;
      }
      if (best) return *best;
      return std::nullopt;
    }
    if (r == 0) return std::nullopt;
  }
}

std::optional<EnvelopeSample> ChartView::NearestOfTrend(int x) const {
  if (layout_.plot.width() <= 0) return std::nullopt;
  const int64_t at = TicksAtX(x);
  // Eight pixels' worth of ticks: a span of 8000 over 800 pixels gives a radius of 80.
  const auto radius = static_cast<int64_t>(ViewSpan(view_) / layout_.plot.width() * kNearPixels);
  std::optional<EnvelopeSample> best;
  for (std::size_t i = 0; i < scene_.Series().size(); ++i) {
    const ChartSeries& s = scene_.Series()[i];
    // The main_ test matters because without an opened trend number 0 belongs to an added one,
    // whose samples must not be reported as the opened trend's.
    if (s.TrendNo != 0 || !s.Shown || !main_) continue;
    const auto near = NearestSample(static_cast<int>(i), at, radius);
    if (near && (!best || std::fabs(static_cast<double>(near->Ticks - at)) <
                              std::fabs(static_cast<double>(best->Ticks - at)))) {
      best = near;
    }
  }
  return best;
}

void ChartView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const ChartColours colours = ChartColours::FromPalette(palette());
  if (scene_.Series().empty() && !main_) {
    painter.fillRect(rect(), colours.Background);
    painter.setPen(colours.Axis);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, message_);
    // An empty layout keeps later clicks and hovers from hitting a plot that is no longer on
    // screen.
    layout_ = {};
    return;
  }
  // The chart is painted into an image of the widget's device pixels and
  // then shown: the plot of an image is painted in strips on several threads.
  const qreal dpr = devicePixelRatioF();
  const QSize pixels(qRound(width() * dpr), qRound(height() * dpr));
  // The image is reused until size, scale or resolution changes. At 96 dpi it is given 3780 dots
  // per metre, which reads back as 96, so the rounding does not force a new image each frame.
  if (frame_.size() != pixels || frame_.devicePixelRatio() != dpr ||
      frame_.logicalDpiX() != logicalDpiX() || frame_.logicalDpiY() != logicalDpiY()) {
    frame_ = QImage(pixels, QImage::Format_RGB32);
    frame_.setDevicePixelRatio(dpr);
    // Fonts sized as on the widget's own screen.
    frame_.setDotsPerMeterX(qRound(logicalDpiX() * 100 / 2.54));
    frame_.setDotsPerMeterY(qRound(logicalDpiY() * 100 / 2.54));
  }
  try {
    // Lives only inside the try block, so painting on frame_ has ended before the image is drawn
    // to the widget. A painter on an image does not start with the widget's font, hence setFont.
    QPainter framePainter(&frame_);
    framePainter.setFont(font());
    layout_ = PaintChart(framePainter, rect(), scene_, view_, marks_, colours, &team_, &readings_);
  } catch (const TrendError& e) {
    layout_ = {};
    LoseTrends(e);
    return;
  }
  painter.drawImage(QPoint(0, 0), frame_);
  if (hasFocus()) {
    painter.setPen(QPen(palette().highlight().color(), 1, Qt::DotLine));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void ChartView::wheelEvent(QWheelEvent* event) {
  // Qt reports 120 per wheel notch; finer devices send parts of it. Half a notch gives 0.5 and a
  // factor of about 0.89, two notches give 0.64, one notch back 1.25.
  const double notches = event->angleDelta().y() / 120.0;
  const QPoint at = event->position().toPoint();
  if (notches != 0 && (event->modifiers() & Qt::ControlModifier)) {
    // The value axis under the pointer, zoomed around the pointer's value.
    if (const ChartLane* lane = layout_.LaneAt(at)) {
      AxisSetting setting = scene_.AxisOf(lane->units);
      // Share of the lane's height under the pointer: 0 on the bottom row, 1 on the top row. The
      // history holds time views only, so Back does not undo this zoom.
      const double anchor =
          (lane->rect.bottom() - at.y()) / std::max(1.0, lane->rect.height() - 1.0);
      const ValueScale zoomed = ZoomScale(lane->scale, anchor, std::pow(kZoomStep, notches));
      setting = {false, zoomed.Lo, zoomed.Hi, zoomed.Log};
      SetAxis(lane->units, setting);
    }
  } else if (notches != 0) {
    Remember();
    ZoomAround(TicksAtX(at.x()), std::pow(kZoomStep, notches));
  }
  event->accept();
}

void ChartView::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  pressAt_ = event->position().toPoint();
  pressView_ = view_;
  moved_ = false;
  // Ctrl+Shift with the left button is left out of the band, so it starts as Pan and its release
  // can set cursor B.
  const bool band =
      event->button() == Qt::RightButton ||
      (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier) &&
       !(event->modifiers() & Qt::ControlModifier));
  drag_ = band ? Drag::Band : (event->button() == Qt::LeftButton ? Drag::Pan : Drag::None);
  event->accept();
}

void ChartView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  pointer_ = at;
  if (drag_ == Drag::None) {
    Hover(at);
    return;
  }
  // Once past the slop the press stays a drag, even if the pointer returns to where it began.
  if ((at - pressAt_).manhattanLength() > kClickSlop) moved_ = true;
  if (!moved_ || scene_.Series().empty()) return;
  if (drag_ == Drag::Pan) {
    // Always worked out from the view at the press, so rounding does not add up over many moves.
    // At 10 ticks per pixel, 30 pixels to the right shift the view by -300.
    const double perPixel = ViewSpan(pressView_) / std::max(1, layout_.plot.width());
    view_ = PanView(pressView_, static_cast<int64_t>(-(at.x() - pressAt_.x()) * perPixel), all_);
    update();
  } else {
    band_->setGeometry(QRect(QPoint(std::min(pressAt_.x(), at.x()), layout_.plot.top()),
                             QPoint(std::max(pressAt_.x(), at.x()), layout_.plot.bottom())));
    band_->show();
  }
}

void ChartView::mouseReleaseEvent(QMouseEvent* event) {
  const Drag drag = drag_;
  // Reset before the menu opens, since exec runs its own event loop and moves arriving meanwhile
  // must not continue the drag.
  drag_ = Drag::None;
  band_->hide();
  const QPoint at = event->position().toPoint();
  const Qt::KeyboardModifiers mods = event->modifiers();
  if (drag == Drag::Band && !moved_ && event->button() == Qt::RightButton) {
    QMenu* menu = ContextMenu(at);
    menu->exec(mapToGlobal(at));
    delete menu;
  } else if (drag == Drag::Band && moved_) {
    SetView({TicksAtX(std::min(pressAt_.x(), at.x())), TicksAtX(std::max(pressAt_.x(), at.x()))});
  } else if (drag == Drag::Pan && moved_) {
    // The drag has already changed view_, so the view at the press is put back briefly for
    // Remember to store. A whole drag thus makes one step for Back.
    if (pressView_ != view_) {
      const TimeView now = view_;
      view_ = pressView_;
      Remember();
      view_ = now;
    }
  } else if (drag == Drag::Pan && (mods & Qt::ControlModifier)) {
    if (layout_.plot.contains(at)) SetCursor((mods & Qt::ShiftModifier) != 0, TicksAtX(at.x()));
  } else if (drag == Drag::Pan) {
    const int legend = layout_.LegendAt(at);
    if (legend >= 0) {
      SetSeriesShown(legend, !scene_.Series()[static_cast<std::size_t>(legend)].Shown);
    } else {
      // Stays empty when the read fails, so no click is reported while the trends are being
      // dropped.
      std::optional<EnvelopeSample> sample;
      try {
        sample = NearestOfTrend(at.x());
      } catch (const TrendError& e) {
        LoseTrends(e);
      }
      if (sample) emit SampleClicked(sample->File, sample->SampleNo);
    }
  }
  event->accept();
}

// Qt sends this in place of the second press, so drag_ stays None and the release that follows
// does nothing.
void ChartView::mouseDoubleClickEvent(QMouseEvent* event) {
  ShowAll();
  event->accept();
}

void ChartView::keyPressEvent(QKeyEvent* event) {
  const int64_t middle = MiddleOf(view_);
  const auto pan = static_cast<int64_t>(ViewSpan(view_) * kPanShare);
  const bool alt = (event->modifiers() & Qt::AltModifier) != 0;
  // The bracket keys set a cursor at the pointer, or in the middle of the view when the pointer is
  // outside the plot.
  const int64_t pointer =
      pointer_ && layout_.plot.contains(*pointer_) ? TicksAtX(pointer_->x()) : middle;
  switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      Remember();
      ZoomAround(middle, kZoomStep);
      break;
    case Qt::Key_Minus:
      Remember();
      ZoomAround(middle, 1 / kZoomStep);
      break;
    case Qt::Key_Left:
      alt ? Back() : SetView(PanView(view_, -pan, all_));
      break;
    case Qt::Key_Right:
      alt ? Forward() : SetView(PanView(view_, pan, all_));
      break;
    case Qt::Key_Backspace:
      Back();
      break;
    case Qt::Key_Home:
      ShowAll();
      break;
    case Qt::Key_BracketLeft:
      SetCursor(false, pointer);
      break;
    case Qt::Key_BracketRight:
      SetCursor(true, pointer);
      break;
    case Qt::Key_Escape:
      // With no cursor to clear, Escape goes on to the base class, so that a parent such as a
      // dialog can still use it.
      if (!marks_.cursorA && !marks_.cursorB) {
        QWidget::keyPressEvent(event);
        return;
      }
      SetCursor(false, std::nullopt);
      SetCursor(true, std::nullopt);
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
}

void ChartView::leaveEvent(QEvent* event) {
  pointer_.reset();
  QToolTip::hideText();
  QWidget::leaveEvent(event);
}

// Run after the view or scene changes under a resting pointer. With the pointer gone, it clears
// the text left from the last hover.
void ChartView::Rehover() {
  if (pointer_) {
    Hover(*pointer_);
  } else if (!hoverText_.isEmpty()) {
    hoverText_.clear();
    emit HoverChanged(hoverText_);
  }
}

void ChartView::Hover(const QPoint& at) {
  const QString before = hoverText_;
  hoverText_.clear();
  if (layout_.plot.contains(at) && layout_.plot.width() > 0) {
    const int64_t t = TicksAtX(at.x());
    const double perPixel = ViewSpan(view_) / layout_.plot.width();
    QStringList lines;
    try {
      for (std::size_t i = 0; i < scene_.Series().size(); ++i) {
        const ChartSeries& s = scene_.Series()[i];
        if (!s.Shown) continue;
        // The nearest sample within a few pixels, else further within the view.
        std::optional<EnvelopeSample> sample;
        // The first radius that finds a sample wins. At 10 ticks per pixel and 800 pixels the
        // tries reach 80, 640 and 8000 ticks to either side.
        for (const double pixels :
             {1.0 * kNearPixels, 64.0, static_cast<double>(layout_.plot.width())}) {
          sample = NearestSample(static_cast<int>(i), t, static_cast<int64_t>(perPixel * pixels));
          if (sample) break;
        }
        if (sample) lines.push_back(ReadoutLine(s, *sample, marks_.localTime));
      }
    } catch (const TrendError& e) {
      // Lines already gathered are dropped too, so a failed read leaves no partial readout.
      lines.clear();
      LoseTrends(e);
    }
    hoverText_ = lines.join(QLatin1Char('\n'));
  }
  // The signal is sent only when the text changes, while the tooltip is shown again on each hover
  // to follow the pointer. Only the tooltip has its tabs replaced by spaces; listeners get them
  // unchanged.
  if (hoverText_ != before) emit HoverChanged(hoverText_);
  if (hoverText_.isEmpty()) {
    QToolTip::hideText();
  } else if (isVisible()) {
    QToolTip::showText(mapToGlobal(at),
                       QString(hoverText_).replace(QLatin1Char('\t'), QLatin1String("   ")), this);
  }
}
