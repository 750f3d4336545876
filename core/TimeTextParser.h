#pragma once

// Reads a time a user typed or gave as an argument: Go to time, the chart
// export's and the command-line tool's --from/--to, Python's start and end.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The forms, for usage texts and messages.
inline constexpr const char* kTimeTextForms =
    "mm/dd/yyyy hh:nn:ss.ttt or ISO 8601 (yyyy-mm-ddThh:mm:ss.fffZ)";

// The tick count (100 ns since 1601-01-01 00:00 UTC) of `text`, or nothing when
// it is no time; `error`, when given, then receives why (e.g. "no month 13").
// Blanks around the text are ignored. Two forms:
//  - as the sample list shows it: "mm/dd/yyyy hh:nn:ss.ttt", the seconds, the
//    milliseconds and the whole time of day optional, a trailing " GMT" or
//    " UTC" allowed;
//  - ISO 8601: "yyyy-mm-ddThh:mm:ss.fffffff" ("T" or a blank), the seconds, the
//    fraction (1 to 7 digits, "." or ",") and the time of day optional, then
//    "Z" or an offset "+hh:mm", "-hh:mm", "+hhmm".
// A time without a zone is UTC, the zone the list shows by default and the
// files store. A date alone means its midnight. Only instants from 1601-01-01
// up to the end of 9999-12-31 UTC are times: the years the list can show.
std::optional<int64_t> ParseTimeText(std::string_view text, std::string* error = nullptr);
