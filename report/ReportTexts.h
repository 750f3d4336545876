#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Texts of header fields for the header reports.

// "#########0.##########" of a 32-bit float: 7 significant digits, always a
// point ("0.", "16000.", "-12.5"), at most ten decimals rounded half to even,
// never exponent notation. A value that shows as zero has no sign; a NaN gives
// "NaN", the infinities "Inf" and "-Inf".
std::string FormatScaleValue(float x);
// The display format bit field as a mask ("#0-s##.#", ".###EU"); raises 5 when
// the decimals leave no room in the width. A flag character that would fall
// beyond the end of a too narrow field is appended instead ("#0" for 0x10001).
std::string FormatMaskText(int32_t format);
std::string FileTypeName(int16_t fileType);
std::string VersionName(int32_t version);
std::string HistoryTypeName(int32_t historyType);

// Report lines: a heading (CR LF, label, CR LF) when the value is empty, else
// the label padded to 18 characters, the escaped value, a blank, the bracketed
// annotation (if any) and CR LF.
void AppendReportLine(std::string& report, std::string_view label, std::string_view value,
                      std::string_view annotation);
