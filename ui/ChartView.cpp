#include "ChartView.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QToolTip>
#include <QWheelEvent>
#include <cmath>
#include <cstdlib>

#include "DateTimeTools.h"
#include "SampleLine.h"
#include "TrendError.h"

namespace {

constexpr double kZoomStep = 0.8;  // one wheel notch or one + key
constexpr double kPanShare = 0.1;  // of the view, per arrow key
constexpr int kClickSlop = 3;      // pixels a click may move and stay a click
constexpr int kNearPixels = 8;     // a sample this close to the pointer is near
constexpr std::size_t kNearLimit = 4096;

}  // namespace

ChartView::ChartView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("chartView"));
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setMinimumSize(200, 120);
  band_ = new QRubberBand(QRubberBand::Rectangle, this);
  band_->hide();
}

ChartView::~ChartView() = default;

void ChartView::SetTrend(std::shared_ptr<const TrendEnvelope> trend) {
  trend_ = std::move(trend);
  message_.clear();
  marks_.page.reset();
  marks_.selected.reset();
  if (trend_) {
    all_ = WholeView(*trend_);
    view_ = all_;
  }
  update();
}

void ChartView::SetMessage(const QString& message) {
  trend_.reset();
  message_ = message;
  update();
}

void ChartView::SetLocalTime(bool local) {
  marks_.localTime = local;
  update();
}

void ChartView::SetPage(int32_t file, int64_t first, int64_t last) {
  marks_.page.reset();
  if (trend_ && file >= 0 && static_cast<std::size_t>(file) < trend_->Files().size() &&
      first >= 1 && first <= last && last <= trend_->Files()[file]->SampleCount()) {
    const DataFileEnvelope& data = *trend_->Files()[file];
    const int64_t a = data.Sample(first, file).Ticks, b = data.Sample(last, file).Ticks;
    marks_.page = std::pair{std::min(a, b), std::max(a, b)};
  }
  update();
}

void ChartView::MarkSample(int32_t file, int64_t n) {
  marks_.selected.reset();
  if (trend_ && file >= 0 && static_cast<std::size_t>(file) < trend_->Files().size() && n >= 1 &&
      n <= trend_->Files()[file]->SampleCount()) {
    marks_.selected = trend_->Files()[file]->Sample(n, file);
  }
  update();
}

void ChartView::SetView(TimeView view) {
  if (!trend_) return;
  view_ = ClampView(view, all_);
  update();
}

void ChartView::ShowAll() { SetView(all_); }

int64_t ChartView::TicksAtX(int x) const {
  return TicksAtPixel(view_, x - layout_.plot.left() + 0.5, std::max(1, layout_.plot.width()));
}

void ChartView::ZoomAround(int64_t anchor, double factor) {
  if (!trend_) return;
  view_ = ZoomView(view_, anchor, factor, all_);
  update();
}

std::optional<EnvelopeSample> ChartView::NearestSample(int x) const {
  if (!trend_ || layout_.plot.width() <= 0) return std::nullopt;
  const int64_t at = TicksAtX(x);
  const double perPixel = (static_cast<double>(view_.T1) - view_.T0 + 1) / layout_.plot.width();
  // Narrower and narrower around the pointer until the samples there are few.
  for (double radius = perPixel * kNearPixels; radius >= 0.5; radius /= 8) {
    const auto r = static_cast<int64_t>(radius);
    bool complete = false;
    const std::vector<EnvelopeSample> near = trend_->Samples(at - r, at + r, kNearLimit, complete);
    if (!complete) continue;
    const EnvelopeSample* best = nullptr;
    for (const EnvelopeSample& s : near) {
      if (!best || std::llabs(s.Ticks - at) < std::llabs(best->Ticks - at)) best = &s;
    }
    if (best) return *best;
    return std::nullopt;
  }
  return std::nullopt;
}

void ChartView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!trend_) {
    painter.fillRect(rect(), Qt::white);
    painter.setPen(Qt::darkGray);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, message_);
    return;
  }
  layout_ = PaintChart(painter, rect(), *trend_, view_, marks_);
  if (hasFocus()) {
    painter.setPen(QPen(palette().highlight().color(), 1, Qt::DotLine));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void ChartView::wheelEvent(QWheelEvent* event) {
  const double notches = event->angleDelta().y() / 120.0;
  if (notches != 0)
    ZoomAround(TicksAtX(event->position().toPoint().x()), std::pow(kZoomStep, notches));
  event->accept();
}

void ChartView::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  pressAt_ = event->position().toPoint();
  pressView_ = view_;
  moved_ = false;
  const bool band = event->button() == Qt::RightButton ||
                    (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier));
  drag_ = band ? Drag::Band : (event->button() == Qt::LeftButton ? Drag::Pan : Drag::None);
  event->accept();
}

void ChartView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (drag_ == Drag::None) {
    Hover(at, event->globalPosition().toPoint());
    return;
  }
  if ((at - pressAt_).manhattanLength() > kClickSlop) moved_ = true;
  if (!moved_ || !trend_) return;
  if (drag_ == Drag::Pan) {
    const double perPixel = (static_cast<double>(pressView_.T1) - pressView_.T0 + 1) /
                            std::max(1, layout_.plot.width());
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
  drag_ = Drag::None;
  band_->hide();
  const QPoint at = event->position().toPoint();
  if (drag == Drag::Band && moved_) {
    SetView({TicksAtX(std::min(pressAt_.x(), at.x())), TicksAtX(std::max(pressAt_.x(), at.x()))});
  } else if (drag == Drag::Pan && !moved_) {
    if (const auto sample = NearestSample(at.x()))
      emit SampleClicked(sample->File, sample->SampleNo);
  }
  event->accept();
}

void ChartView::mouseDoubleClickEvent(QMouseEvent* event) {
  ShowAll();
  event->accept();
}

void ChartView::keyPressEvent(QKeyEvent* event) {
  const int64_t middle = view_.T0 + (view_.T1 - view_.T0) / 2;
  const auto pan = static_cast<int64_t>((static_cast<double>(view_.T1) - view_.T0) * kPanShare);
  switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      ZoomAround(middle, kZoomStep);
      break;
    case Qt::Key_Minus:
      ZoomAround(middle, 1 / kZoomStep);
      break;
    case Qt::Key_Left:
      SetView(PanView(view_, -pan, all_));
      break;
    case Qt::Key_Right:
      SetView(PanView(view_, pan, all_));
      break;
    case Qt::Key_Home:
      ShowAll();
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
}

void ChartView::leaveEvent(QEvent* event) {
  QToolTip::hideText();
  QWidget::leaveEvent(event);
}

void ChartView::Hover(const QPoint& at, const QPoint& global) {
  const QString before = hoverText_;
  hoverText_.clear();
  const auto sample = layout_.plot.contains(at) ? NearestSample(at.x()) : std::nullopt;
  if (!sample) {
    QToolTip::hideText();
    if (!before.isEmpty()) emit HoverChanged(hoverText_);
    return;
  }
  const DataFileEnvelope& file = *trend_->Files()[sample->File];
  try {
    hoverText_ =
        QString::fromLatin1(SampleListLine(file.Header(), file.Decoder().Kind(), *sample).c_str());
  } catch (const TrendError& e) {
    hoverText_ = QString::fromLatin1(e.Description().c_str());
  }
  // The list line stays as the list shows it; in local time the readout adds
  // the sample's local time.
  QString shown = hoverText_;
  if (marks_.localTime) {
    const qint64 ms = (sample->Ticks - kTicks1601To1970) / kTicksPerMilli;
    shown += QStringLiteral("\t(%1 %2)")
                 .arg(QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime)
                          .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")),
                      ZoneName(true, sample->Ticks));
  }
  if (hoverText_ != before) emit HoverChanged(shown);
  shown.replace(QLatin1Char('\t'), QLatin1String("   "));
  QToolTip::showText(global, shown, this);
}
