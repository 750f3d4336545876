/*
 * Makes the texts for reading values off a chart: one sample's line, a time, a duration and the
 * comparison of two cursors A and B. MeasurementText goes through the shown series and calls
 * MeasureSeries for each, which asks the series' data for statistics over tick ranges instead of
 * walking the samples itself. Nothing is kept between calls.
 */
#include "ChartMeasure.h"

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <vector>

#include "BucketIndex.h"
#include "ChartPainter.h"
#include "DateTimeTools.h"
#include "DoubleText.h"
#include "IsoTimeText.h"
#include "SampleLine.h"
#include "TrendError.h"

namespace {

// Statistics of the closed range [a, b] gathered into a single bucket. A reversed range is not an
// error but gives an empty bucket, which MeasureSeries relies on.
BucketStats StatsOf(const DataFileEnvelope& data, int64_t a, int64_t b) {
  std::vector<BucketStats> one(1);
  if (a <= b) data.AddBuckets(BucketIndex(a, b, 1), one);
  return one[0];
}

QString Number(double v) {
  std::string text;
  AppendShortestDoubleText(text, v);
  return QString::fromStdString(text);
}

}  // namespace

QString ReadoutLine(const ChartSeries& series, const EnvelopeSample& sample, bool localTime) {
  const DataFileEnvelope& data = series.Data();
  QString line;
  try {
    line =
        QString::fromLatin1(SampleListLine(data.Header(), data.Decoder().Kind(), sample).c_str());
  } catch (const TrendError& e) {
    // A sample that cannot be put into words shows its error in place of the value, so the readout
    // still gets a line.
    line = QString::fromLatin1(e.Description().c_str());
  }
  // Lines of files whose values carry no units (8-byte samples) get them.
  if (!series.Units.isEmpty() && !line.endsWith(series.Units) &&
      !line.endsWith(series.Units + QLatin1Char(']'))) {
    // Left out when the line already ends with the units, bare or followed by a closing bracket,
    // so they do not appear twice.
    line += QLatin1Char(' ') + series.Units;
  }
  line = series.Name + QLatin1Char('\t') + line;
  // The list line stays as the list shows it; in local time the readout adds
  // the sample's local time.
  if (localTime) line += QStringLiteral("\t(%1)").arg(CursorTimeText(sample.Ticks, true));
  return line;
}

QString CursorTimeText(int64_t ticks, bool localTime) {
  if (!localTime) {
    char text[kIsoTimeTextSize];
    return QString::fromLatin1(text, static_cast<int>(WriteIsoTimeText(text, ticks) - text));
  }
  // Moves the count from 1601 to 1970 in milliseconds. Dividing before subtracting keeps very
  // early ticks from overflowing.
  const qint64 ms = static_cast<qint64>(ticks / kTicksPerMilli - kTicks1601To1970 / kTicksPerMilli);
  const QDateTime at = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::systemTimeZone());
  return at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz ")) + ZoneName(true, ticks);
}

QString DurationText(int64_t ticks) {
  const bool negative = ticks < 0;
  // The lowest 64-bit value has no positive counterpart, so 1 is added before negating and given
  // back in unsigned arithmetic.
  const auto magnitude =
      static_cast<uint64_t>(negative ? -(ticks + 1) : ticks) + (negative ? 1 : 0);
  const uint64_t ms = magnitude / kTicksPerMilli;
  const uint64_t s = ms / 1000, days = s / 86400;
  QString text;
  if (s < 60) {
    text = QStringLiteral("%1.%2 s").arg(s).arg(ms % 1000, 3, 10, QLatin1Char('0'));
  } else {
    // 90,061,250 ms gives s = 90061 and days = 1, and reads "1 d 1:01:01.250".
    text = QStringLiteral("%1:%2:%3.%4")
               .arg(s / 3600 % 24)
               .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
               .arg(s % 60, 2, 10, QLatin1Char('0'))
               .arg(ms % 1000, 3, 10, QLatin1Char('0'));
    if (days > 0) text = QStringLiteral("%1 d ").arg(days) + text;
  }
  return negative ? QLatin1Char('-') + text : text;
}

CursorStats MeasureSeries(const ChartSeries& series, int64_t a, int64_t b) {
  CursorStats result;
  const DataFileEnvelope& data = series.Data();
  // Without samples both cursor values stay unset and the count keeps its initial value.
  if (data.Totals().Samples == 0) return result;
  const int64_t first = data.FirstTicks(), last = data.LastTicks();
  const int64_t at[2] = {a, b};
  for (int i = 0; i < 2; ++i) {
    // The valid sample nearest the cursor: the last at or before it or the
    // first after it.
    const BucketStats before = StatsOf(data, first, std::min(at[i], last));
    // A cursor outside the data makes one of the two ranges reversed and so empty; the other then
    // covers all the samples.
    const BucketStats after = StatsOf(data, std::max(at[i], first), last);
    const bool hasBefore = before.Valid > 0 && at[i] >= first;
    const bool hasAfter = after.Valid > 0 && at[i] <= last;
    if (hasBefore &&
        (!hasAfter || static_cast<double>(at[i]) - static_cast<double>(before.LastTicks) <=
                          static_cast<double>(after.FirstTicks) - static_cast<double>(at[i]))) {
      // On a tie the earlier sample wins: with the cursor at 100 and samples at 90 and 110, the
      // one at 90 is taken.
      result.At[i] = before.LastValue;
    } else if (hasAfter) {
      result.At[i] = after.FirstValue;
    }
  }
  // The cursors may stand in either order. The statistics ignore it, while the B - A differences
  // keep their sign.
  const BucketStats between = StatsOf(data, std::min(a, b), std::max(a, b));
  result.Count = between.Valid;
  if (between.Valid > 0) {
    result.Least = between.Min;
    result.Greatest = between.Max;
    result.Mean = between.Mean();
  }
  return result;
}

QString MeasurementText(const ChartScene& scene, int64_t a, int64_t b, bool localTime) {
  QStringList lines;
  // The saturating difference keeps cursors very far apart from overflowing.
  lines << QStringLiteral("A %1   B %2   B - A %3")
               .arg(CursorTimeText(a, localTime), CursorTimeText(b, localTime),
                    DurationText(SaturatingSub(b, a)));
  for (const ChartSeries& s : scene.Series()) {
    if (!s.Shown) continue;
    const CursorStats stats = MeasureSeries(s, a, b);
    QString line = s.Name + QStringLiteral(":   B - A ");
    // Needs a value at both cursors; a dash stands for a difference that cannot be formed.
    line += stats.At[0] && stats.At[1] ? Number(*stats.At[1] - *stats.At[0]) : QStringLiteral("-");
    if (!s.Units.isEmpty()) line += QLatin1Char(' ') + s.Units;
    line += QStringLiteral("   count %1").arg(stats.Count);
    // With no valid sample between the cursors there is no least, greatest or mean to show, though
    // B - A may still be known from the nearest samples.
    if (stats.Count > 0) {
      line += QStringLiteral("   least %1   greatest %2   mean %3")
                  .arg(Number(stats.Least), Number(stats.Greatest), Number(stats.Mean));
    }
    lines << line;
  }
  return lines.join(QLatin1Char('\n'));
}
