#include "GoToTime.h"

#include <QRegularExpression>

#include "TimeTextParser.h"

QString TimeOfListLine(const QString& line) {
  static const QRegularExpression time(
      QStringLiteral(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d(\.\d{3})?)"));
  const QRegularExpressionMatch match = time.match(line);
  return match.hasMatch() ? match.captured(0) : QString();
}

std::optional<int64_t> TypedTimeTicks(const QString& typed, std::string* why) {
  const std::optional<int64_t> ticks = ParseTimeText(typed.toStdString(), why);
  if (ticks) return ticks;
  // A list line holds the time among its other texts ("12. 01/02/2005
  // 10:00:03.000 GMT<tab>4.5"); a text that only resembles one stays refused.
  const QString inLine = TimeOfListLine(typed);
  if (inLine.isEmpty() ||
      !QRegularExpression(QStringLiteral(R"(^\s*\d+\. )")).match(typed).hasMatch())
    return std::nullopt;
  return ParseTimeText(inLine.toStdString());
}
