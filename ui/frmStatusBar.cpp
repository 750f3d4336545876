#include "frmStatusBar.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <charconv>
#include <cmath>

#include "LayoutUnits.h"
#include "MessageSink.h"
#include "TrendError.h"

namespace {

const QColor kBarBackground(255, 255, 255);
const QColor kBarForeground(0, 0, 255);

// The bar's own coordinate system: 100 units across, 1 unit down.
constexpr double kBarUnitsAcross = 100.0;
constexpr double kBarUnitsDown = 1.0;

QFont BarFont() {
  QFont font;
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(8.25);
  font.setBold(true);
  // Plain two-colour glyphs, so that the not-xor fill turns each glyph pixel
  // cleanly from blue to white.
  font.setStyleStrategy(QFont::NoAntialias);
  return font;
}

// Text position along one axis of the bar: (extent - text extent) rounded to
// a whole unit, then halved with truncation toward zero.
double CentredStart(double extentUnits, double textUnits) {
  return std::trunc(std::nearbyint(extentUnits - textUnits) / 2.0);
}

QString PercentText(int32_t percent) {
  char digits[16];
  auto end = std::to_chars(digits, digits + sizeof digits, percent).ptr;
  return QString::fromLatin1(digits, end - digits) + QLatin1Char('%');
}

}  // namespace

void StatusBarPicture::SetImage(const QImage& image) {
  image_ = image;
  if (isVisible()) repaint();
}

void StatusBarPicture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Dark));
  painter.drawImage(1, 1, image_);
}

frmStatusBar& frmStatusBar::Instance() {
  // Never deleted: the window lives as long as the program.
  static frmStatusBar* instance = new frmStatusBar();
  return *instance;
}

frmStatusBar::frmStatusBar(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                          Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  // Never keeps the program running once the viewer window has closed.
  setAttribute(Qt::WA_QuitOnClose, false);
  setWindowTitle(QStringLiteral("Progress"));
  setFixedSize(LayoutToPixelsX(*this, 4680), LayoutToPixelsY(*this, 1680));

  const float lineTops[3] = {120, 360, 600};
  for (int i = 0; i < 3; ++i) {
    lblProgress_[i] = new QLabel(this);
    lblProgress_[i]->setTextFormat(Qt::PlainText);
    PlaceInLayoutUnits(*lblProgress_[i], {120, lineTops[i], 4455, 255});
    lblProgress_[i]->setText(QString::fromLatin1(ProgressWindowBase::Text(i)));
  }

  picStatusBar_ = new StatusBarPicture(this);
  PlaceInLayoutUnits(*picStatusBar_, {120, 840, 4455, 255});
  // One pixel of frame on each side; the bar draws inside it.
  const QSize inner = picStatusBar_->size() - QSize(2, 2);
  bar_ = QImage(inner.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  const double dotsPerMeterX = logicalDpiX() / 0.0254;
  const double dotsPerMeterY = logicalDpiY() / 0.0254;
  bar_.setDotsPerMeterX(static_cast<int>(std::nearbyint(dotsPerMeterX)));
  bar_.setDotsPerMeterY(static_cast<int>(std::nearbyint(dotsPerMeterY)));
  bar_.fill(kBarBackground);
  barFont_ = BarFont();
  picStatusBar_->SetImage(bar_);

  cmdCancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cmdCancel_->setFocusPolicy(Qt::NoFocus);
  PlaceInLayoutUnits(*cmdCancel_, {1800, 1200, 1095, 375});
  connect(cmdCancel_, &QPushButton::clicked, this, [this] { PressCancel(); });

  // Load: the caption becomes the application title.
  SetTitle(kAppTitle);
}

void frmStatusBar::SetText(int index, const std::string& text) {
  ProgressWindowBase::SetText(index, text);
  lblProgress_[index]->setText(QString::fromLatin1(text));
}

QLabel& frmStatusBar::Line(int index) {
  if (index < 0 || index > 2) RaiseError(kErrSubscript);
  return *lblProgress_[index];
}

std::string frmStatusBar::Title() const { return windowTitle().toLatin1().toStdString(); }

void frmStatusBar::SetTitle(const std::string& title) {
  setWindowTitle(QString::fromLatin1(title));
}

void frmStatusBar::Show() {
  if (!shownBefore_) {
    CentreOnScreen(*this);
    shownBefore_ = true;
  }
  show();
  raise();
}

void frmStatusBar::Hide() { hide(); }

bool frmStatusBar::Visible() const { return isVisible(); }

void frmStatusBar::DrawPercent(int32_t percent) {
  const QString text = PercentText(percent);
  const double unitX = bar_.width() / kBarUnitsAcross;
  const double unitY = bar_.height() / kBarUnitsDown;

  QPainter painter(&bar_);
  painter.fillRect(bar_.rect(), kBarBackground);

  painter.setFont(barFont_);
  const QFontMetricsF metrics(barFont_, &bar_);
  const double textLeft = CentredStart(kBarUnitsAcross, metrics.horizontalAdvance(text) / unitX);
  const double textTop = CentredStart(kBarUnitsDown, metrics.height() / unitY);
  painter.setPen(kBarForeground);
  painter.drawText(QPointF(textLeft * unitX, textTop * unitY + metrics.ascent()), text);

  // The filled box turns white over white into blue and blue text into white.
  painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
  const int fillWidth = static_cast<int>(std::nearbyint(percent * unitX));
  painter.fillRect(QRect(0, 0, fillWidth, bar_.height()), kBarForeground);
  painter.end();

  picStatusBar_->SetImage(bar_);
}

void frmStatusBar::ProcessEvents() { QCoreApplication::processEvents(); }
