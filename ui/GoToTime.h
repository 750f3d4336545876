#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>

// The tick count (100 ns since 1601-01-01 00:00 UTC) of a time typed in the
// Go to time dialog, or nothing when the text is no time. Two forms, both UTC
// unless an offset says otherwise:
//  - as the list shows it: "mm/dd/yyyy hh:nn:ss.ttt", with the seconds, the
//    milliseconds, the whole time of day and a trailing " GMT" optional;
//  - ISO 8601: "yyyy-mm-ddThh:mm:ss.fffffff" ("T" or a blank), with the same
//    parts optional, and "Z" or an offset "+hh:mm" / "-hh:mm" at the end.
// Years 1601 to 9999, the years the list can show.
std::optional<int64_t> ParseTimeText(std::string_view text);

// The time text of the list line `line` ("mm/dd/yyyy hh:nn:ss.ttt"), empty when
// the line has none: the dialog starts with the selected line's time.
QString TimeOfListLine(const QString& line);
