#include "GoToTime.h"

#include <QRegularExpression>

QString TimeOfListLine(const QString& line) {
  static const QRegularExpression time(
      QStringLiteral(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d(\.\d{3})?)"));
  const QRegularExpressionMatch match = time.match(line);
  return match.hasMatch() ? match.captured(0) : QString();
}
