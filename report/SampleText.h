#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "clsDataFile.h"

inline constexpr std::string_view kMarkNA = "<NA>";
inline constexpr std::string_view kMarkGated = "<GATED>";
inline constexpr std::string_view kMarkUninitialized = "<Uninitialized data>";

// The value text of one sample: raw value, scaled value with units in brackets
// for 2-byte trends, the NA / GATED marks, and " <Uninitialized data>" for a
// sample numbered above limit.
std::string SampleText(const SampleValueT& value, int32_t Version, double EngZero, double EngFull,
                       std::string_view sEngUnits, int32_t SampleNo, int32_t limit);
double ScaleRawValue(double raw, double EngZero, double EngFull);
// False when the line holds any of the three marks, ignoring case.
bool IsValidSampleText(std::string_view text);
