#pragma once

// The texts of an export line that the sample line does not already hold:
// the CSV form of a line and the raw time of an event sample.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The CSV form of a sample line: tab by ",", " [" by ",", "]" removed, "<" by
// ",", ">" removed, each over the whole line in that order.
void AppendCsvLineText(std::string& out, std::string_view sampleLine);
// The same written at p (at most line.size() characters); returns the end.
char* WriteCsvText(char* p, std::string_view line);

// The raw time text of an event sample: the tick count as milliseconds since
// 1601, "." and the four-digit remainder with trailing zeros dropped when the
// count is not a multiple of 10,000 (12749133600123.4567).
void AppendRawTimeText(std::string& out, int64_t ticks);
// The same written at p (room for kRawTimeRoom characters); returns the end.
char* WriteRawTimeText(char* p, int64_t ticks);
inline constexpr std::size_t kRawTimeRoom = 24;
