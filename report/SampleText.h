#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "SampleValues.h"
#include "clsDataFile.h"

// The value text of one sample: raw value, scaled value with units in brackets
// for 2-byte trends, the NA / GATED marks, and " <Uninitialized data>" for a
// sample numbered above limit. Characters below code 32 in the units are
// written as blanks, so the units cannot split a line or shift its columns. An
// 8-byte value that is an infinity or another NaN reads "Inf", "-Inf", "NaN".
std::string SampleText(const SampleValueT& value, int32_t Version, double EngZero, double EngFull,
                       std::string_view sEngUnits, int32_t SampleNo, int32_t limit);
// The same text appended to out, the units already in the form SampleUnitsText
// gives (a caller making many lines of one file turns them once).
void AppendSampleText(std::string& out, const SampleValueT& value, int32_t Version, double EngZero,
                      double EngFull, std::string_view units, int32_t SampleNo, int32_t limit);
// False when the line holds any of the three marks, ignoring case.
bool IsValidSampleText(std::string_view text);
// The first of the three marks the text holds, ignoring case (kMarkNA,
// kMarkGated or kMarkUninitialized); empty when it holds none.
std::string_view FirstMark(std::string_view text);

// The units as a sample line shows them: cut at the first NUL, every character
// below code 32 replaced by a blank.
std::string SampleUnitsText(std::string_view sEngUnits);

// SampleText without the uninitialized mark, appended to out; units is already
// in the form SampleUnitsText gives. The listing engine calls this once per
// distinct value or per sample.
void AppendSampleValueText(std::string& out, const SampleValueT& value, int32_t Version,
                           double EngZero, double EngFull, std::string_view units);
