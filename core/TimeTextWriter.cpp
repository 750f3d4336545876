/*
 * Holds the rare paths of the time text writer: counts outside the calendar or before 1601, and a
 * new minute or day, for which the stored text is rebuilt.
 */
#include "TimeTextWriter.h"

#include "StringTools.h"
#include "TrendError.h"

void TimeTextWriter::Check(int64_t t) {
  if (t < 0 || t >= kTicksCalendarEnd) {
    std::string scratch;
    AppendTicksTimeText(scratch, t);
  }
}

char* TimeTextWriter::WriteWhole(char* p, int64_t t) {
  scratch_.clear();
  AppendTicksTimeText(scratch_, t);
  // Checked before the copy, as the caller's buffer only promises kRoom characters.
  if (scratch_.size() > kRoom) RaiseError(kErrOverflow);
  std::memcpy(p, scratch_.data(), scratch_.size());
  return p + scratch_.size();
}

void TimeTextWriter::SetSecond(int64_t second) {
  const int64_t day = second / kSecondsPerDay;
  if (day != day_) {
    std::string dayText;
    // Raising here leaves the stored day, text and second as they were, so they still agree.
    AppendTicksTimeText(dayText, day * kTicksPerDay);  // raises beyond 9999-12-31
    if (dayText.size() < 11) RaiseError(kErrInvalidCall);
    std::memcpy(text_, dayText.data(), 11);  // "mm/dd/yyyy "
    day_ = day;
  }
  const auto ofDay = static_cast<uint32_t>(second % kSecondsPerDay);
  WriteTwoDigits(text_ + 11, ofDay / 3600);
  text_[13] = kTimeSeparator;
  WriteTwoDigits(text_ + 14, ofDay / 60 % 60);
  text_[16] = kTimeSeparator;
  seconds_ = static_cast<int32_t>(ofDay % 60);
  second_ = second;
}
