/*
 * Formats a page's position and its sample range, both counted from 1, with grouped digits.
 */
#include "PageLabel.h"

#include <algorithm>
#include <string>

#include "ListSamples.h"

QString GroupedNumber(int64_t value) {
  // Negating as unsigned keeps the lowest int64_t value from overflowing.
  const uint64_t magnitude =
      value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  const std::string digits = std::to_string(magnitude);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes where a multiple of three digits remains: 1234567 gets them before 2 and 5.
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return QString::fromLatin1(value < 0 ? "-" + text : text);
}

QString PageLabelText(int64_t pageStart, int64_t sampleCount) {
  if (sampleCount <= 0 || pageStart < 1 || pageStart > sampleCount) return {};
  // Rounds up, so a partly filled last page counts.
  const int64_t pages = (sampleCount + kPageSize - 1) / kPageSize;
  const int64_t page = (pageStart - 1) / kPageSize + 1;
  const int64_t pageEnd = std::min(sampleCount, pageStart + kPageSize - 1);
  return QStringLiteral("Page %1 of %2 \u00b7 samples %3\u2013%4 of %5")
      .arg(GroupedNumber(page), GroupedNumber(pages), GroupedNumber(pageStart),
           GroupedNumber(pageEnd), GroupedNumber(sampleCount));
}
