/*
 * Holds the chart's model and its colours. AddTrend turns each data file of a trend into a series
 * that shares ownership of the trend, and a series' TrendNo is the trend's index in trends_, which
 * RemoveTrend has to keep true. Axis settings are stored apart, by units text, so series with
 * equal units share one. Colours are handed out as running numbers and become real ones only in
 * ChartColours, which picks the variant for a light or dark background.
 */
#include "ChartSeries.h"

#include <QFileInfo>
#include <algorithm>
#include <array>

#include "SampleText.h"

namespace {

// Sixteen hues told apart on white and on a dark grey: the first of each pair
// for light backgrounds, the second (lighter) for dark ones.
struct SeriesHue {
  QRgb light, dark;
};
constexpr std::array<SeriesHue, 16> kHues = {{
    {qRgb(31, 78, 156), qRgb(110, 160, 240)},
    {qRgb(200, 80, 20), qRgb(255, 150, 80)},
    {qRgb(30, 130, 60), qRgb(100, 210, 120)},
    {qRgb(170, 30, 60), qRgb(250, 110, 130)},
    {qRgb(110, 60, 170), qRgb(185, 150, 245)},
    {qRgb(0, 125, 135), qRgb(70, 210, 215)},
    {qRgb(150, 110, 0), qRgb(235, 200, 70)},
    {qRgb(200, 40, 160), qRgb(250, 130, 220)},
    {qRgb(70, 70, 70), qRgb(200, 200, 200)},
    {qRgb(95, 130, 20), qRgb(175, 220, 90)},
    {qRgb(20, 100, 210), qRgb(90, 190, 255)},
    {qRgb(140, 70, 40), qRgb(215, 160, 120)},
    {qRgb(90, 90, 170), qRgb(160, 160, 250)},
    {qRgb(180, 120, 100), qRgb(240, 180, 160)},
    {qRgb(0, 140, 100), qRgb(60, 225, 170)},
    {qRgb(130, 40, 110), qRgb(220, 120, 200)},
}};

// Blends channel by channel: share 0 gives a, 1 gives b, and white with 0.12 of black a light grey
// of 0.88. The result is opaque whatever the alpha of either.
QColor Mix(const QColor& a, const QColor& b, double share) {
  return QColor::fromRgbF(static_cast<float>(a.redF() * (1 - share) + b.redF() * share),
                          static_cast<float>(a.greenF() * (1 - share) + b.greenF() * share),
                          static_cast<float>(a.blueF() * (1 - share) + b.blueF() * share));
}

// Trimming matters for units, since the text is the axis key: "bar" and "bar " would otherwise get
// two axes.
QString LineText(const std::string& text) {
  return QString::fromLatin1(SampleUnitsText(text).c_str()).trimmed();
}

}  // namespace

QString ChartSeries::Label() const {
  QString label = Name;
  if (!Title.isEmpty()) label += QLatin1Char(' ') + Title;
  if (!Units.isEmpty()) label += QStringLiteral(" [%1]").arg(Units);
  return label;
}

int32_t ChartScene::AddTrend(std::shared_ptr<const TrendEnvelope> trend) {
  const auto trendNo = static_cast<int32_t>(trends_.size());
  for (std::size_t i = 0; i < trend->Files().size(); ++i) {
    const DataFileEnvelope& data = *trend->Files()[i];
    ChartSeries series;
    series.Trend = trend;
    series.TrendNo = trendNo;
    series.File = static_cast<int32_t>(i);
    series.Name = QFileInfo(QFile::decodeName(QByteArray::fromStdString(data.Path()))).fileName();
    series.Title = LineText(data.Header().Title);
    series.Units = LineText(data.Header().sEngUnits);
    // Taken from a running count, not from the series' place, so removing a trend does not
    // recolour the others.
    series.Colour = nextColour_++;
    series_.push_back(std::move(series));
  }
  trends_.push_back(std::move(trend));
  return trendNo;
}

void ChartScene::RemoveTrend(int32_t trendNo) {
  if (trendNo < 0 || trendNo >= TrendCount()) return;
  trends_.erase(trends_.begin() + trendNo);
  std::erase_if(series_, [trendNo](const ChartSeries& s) { return s.TrendNo == trendNo; });
  // Has to follow the erase: with trend 1 removed, trend 2 becomes 1 and would be erased as well
  // if renumbered first. The comparison counts as 1 or 0.
  for (ChartSeries& s : series_) s.TrendNo -= s.TrendNo > trendNo;
}

void ChartScene::Clear() {
  trends_.clear();
  series_.clear();
  // A range typed or zoomed for one trend would hide the values of the next.
  axes_.clear();
  nextColour_ = 0;
}

// The pointer goes into the series vector, so adding, removing or clearing trends can leave it
// dangling.
const ChartSeries* ChartScene::Find(int32_t trendNo, int32_t file) const {
  for (const ChartSeries& s : series_) {
    if (s.TrendNo == trendNo && s.File == file) return &s;
  }
  return nullptr;
}

// Looks up without inserting, unlike Axis, and gives a copy: changing it does not change the
// chart.
AxisSetting ChartScene::AxisOf(const QString& units) const {
  const auto it = axes_.find(units);
  return it == axes_.end() ? AxisSetting{} : it->second;
}

TimeView ChartScene::Whole() const {
  bool any = false;
  int64_t first = 0, last = 0, start = kTicks1601To1970;
  for (const ChartSeries& s : series_) {
    const DataFileEnvelope& data = s.Data();
    // Only used when no file has samples; without any series the kTicks1601To1970 start stands.
    if (&s == &series_.front()) start = data.Header().StartTime.Int64();
    // An empty file has no first or last sample to widen the range with. Hidden series do count,
    // so showing or hiding one leaves the whole range alone.
    if (data.Totals().Samples == 0) continue;
    first = any ? std::min(first, data.FirstTicks()) : data.FirstTicks();
    last = any ? std::max(last, data.LastTicks()) : data.LastTicks();
    any = true;
  }
  // The saturating sum keeps the hour's end from overflowing when a header holds a start near the
  // greatest tick.
  return any ? WholeRange(first, last)
             : TimeView{start, SaturatingAdd(start, 3600 * kTicksPerSecond)};
}

ChartColours ChartColours::FromPalette(const QPalette& palette) {
  ChartColours c;
  c.Background = palette.color(QPalette::Base);
  c.Text = palette.color(QPalette::Text);
  // Set before the colours below, which choose by it, as SeriesColour does later. Lightness runs
  // from 0 to 255.
  c.Dark = c.Background.lightness() < 128;
  c.Axis = Mix(c.Background, c.Text, 0.65);
  c.Grid = Mix(c.Background, c.Text, 0.12);
  c.Uninitialized = Mix(c.Background, c.Text, 0.13);
  c.Page = Mix(c.Background, palette.color(QPalette::Highlight), 0.16);
  c.NA = c.Dark ? QColor(255, 170, 40) : QColor(230, 149, 0);
  c.Gated = c.Dark ? QColor(200, 130, 235) : QColor(142, 68, 173);
  c.Selected = c.Dark ? QColor(255, 90, 90) : QColor(200, 30, 30);
  c.Cursor = c.Dark ? QColor(120, 230, 120) : QColor(0, 130, 0);
  return c;
}

ChartColours ChartColours::Light() {
  // The roles FromPalette reads are all set here, so an exported image does not vary with the
  // desktop's theme.
  QPalette palette(Qt::black, Qt::white);
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::Text, Qt::black);
  palette.setColor(QPalette::Highlight, QColor(255, 200, 0));
  return FromPalette(palette);
}

QColor ChartColours::SeriesColour(int n) const {
  // Colours repeat after sixteen series: number 17 gets the hue at index 1 again.
  const SeriesHue& hue = kHues[static_cast<std::size_t>(n) % kHues.size()];
  return QColor::fromRgb(Dark ? hue.dark : hue.light);
}
