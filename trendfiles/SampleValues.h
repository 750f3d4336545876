#pragma once

// What a stored sample value means, and how many samples a data file holds:
// the NA / GATED values and their marks, the status of a stored value, the
// scaling of raw values and the sample count. One home for these facts of the
// format, used by the listing, the decoder, the exports, the chart and Python.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

// The stored values that mark a sample as not available or gated: in a
// 16/32-bit integer record, and as both 32-bit words of a 64-bit float (a NaN).
inline constexpr int32_t kNaValue = -32001;
inline constexpr int32_t kGatedValue = -32002;
inline constexpr uint64_t kNaDoubleBits = 0xFFFFBBBBFFFFBBBBULL;
inline constexpr uint64_t kGatedDoubleBits = 0xFFFFAAAAFFFFAAAAULL;

// What a sample is: a value, marked NA or GATED by its stored value, or
// beyond the data file's limit (uninitialized).
enum class SampleStatus : uint8_t { Ok = 0, NA = 1, Gated = 2, Uninitialized = 3 };

// Whether a stored integer value marks its sample NA or GATED. Loops over
// many values take these two tests, which compile to vector compares, or
// apply them to vectors of values (GCC's vector extensions), lane by lane.
template <class Value>
constexpr auto IsStoredNA(Value value) {
  return value == kNaValue;
}
template <class Value>
constexpr auto IsStoredGated(Value value) {
  return value == kGatedValue;
}

// The status that a stored value alone gives: NA, Gated or Ok. The limit and
// the units of a trend are not considered here.
constexpr SampleStatus StoredStatus(int32_t value) {
  return IsStoredNA(value)      ? SampleStatus::NA
         : IsStoredGated(value) ? SampleStatus::Gated
                                : SampleStatus::Ok;
}
// The same for the bits of a stored 64-bit float (or vectors of them).
template <class Bits>
constexpr auto IsStoredNABits(Bits bits) {
  return bits == kNaDoubleBits;
}
template <class Bits>
constexpr auto IsStoredGatedBits(Bits bits) {
  return bits == kGatedDoubleBits;
}
constexpr SampleStatus StoredStatus(double value) {
  const auto bits = std::bit_cast<uint64_t>(value);
  return IsStoredNABits(bits)      ? SampleStatus::NA
         : IsStoredGatedBits(bits) ? SampleStatus::Gated
                                   : SampleStatus::Ok;
}
// Without this, an int16_t would be ambiguous between the two.
constexpr SampleStatus StoredStatus(int16_t value) { return StoredStatus(int32_t{value}); }

// The marks a sample line shows for each status; the uninitialized mark
// follows the value after one blank (kUninitializedSuffix).
inline constexpr std::string_view kMarkNA = "<NA>";
inline constexpr std::string_view kMarkGated = "<GATED>";
inline constexpr std::string_view kUninitializedSuffix = " <Uninitialized data>";
inline constexpr std::string_view kMarkUninitialized = kUninitializedSuffix.substr(1);

// The word of each status, in code order: the typed outputs (the tidy CSV's
// status column, Python's status names) write these. Not-available samples
// are "unavailable": "NA" is what pandas and R read as a missing value.
inline constexpr std::string_view kStatusWords[] = {"ok", "unavailable", "GATED", "uninitialized"};
static_assert(std::size(kStatusWords) == static_cast<std::size_t>(SampleStatus::Uninitialized) + 1);

// The mark of a status; empty for Ok.
constexpr std::string_view MarkOf(SampleStatus status) {
  switch (status) {
    case SampleStatus::NA:
      return kMarkNA;
    case SampleStatus::Gated:
      return kMarkGated;
    case SampleStatus::Uninitialized:
      return kMarkUninitialized;
    case SampleStatus::Ok:
      break;
  }
  return {};
}

// The status a mark stands for; Ok for any other text.
constexpr SampleStatus StatusOfMark(std::string_view mark) {
  if (mark == kMarkNA) return SampleStatus::NA;
  if (mark == kMarkGated) return SampleStatus::Gated;
  if (mark == kMarkUninitialized) return SampleStatus::Uninitialized;
  return SampleStatus::Ok;
}

// The raw value that stands for EngFull in a 2-byte or 12-byte value.
inline constexpr double kRawFullScale = 32000.0;

// Raw values are shown scaled, with the units, unless the scaling is the
// identity (EngZero 0, EngFull the full scale).
constexpr bool IsScaled(double EngZero, double EngFull) {
  return EngZero != 0 || EngFull != kRawFullScale;
}

// The engineering value of a raw 2-byte or 12-byte value, each step rounded to
// double in this order: the span's share per raw unit (RawShare), times the
// raw value, plus EngZero (ScaleWithShare). Inline: the sample decoder calls
// it once per sample. A caller that scales value after value with one
// scaling may work the share out once: the values are the same to the bit.
constexpr double RawShare(double EngZero, double EngFull) {
  const double span = EngFull - EngZero;
  return span / kRawFullScale;
}
constexpr double ScaleWithShare(double raw, double share, double EngZero) {
  const double product = share * raw;
  return product + EngZero;
}
constexpr double ScaleRawValue(double raw, double EngZero, double EngFull) {
  return ScaleWithShare(raw, RawShare(EngZero, EngFull), EngZero);
}

// The sum of the engineering values of n raw values whose raw sum is rawSum:
// the scaling is linear, so it is applied once to the sum. The span is
// multiplied before the division (exact for the usual whole-number spans), so
// the sum carries one rounding where the values' sum carries one per value.
constexpr double ScaledSum(double rawSum, int64_t n, double EngZero, double EngFull) {
  const double span = EngFull - EngZero;
  return span * rawSum / kRawFullScale + static_cast<double>(n) * EngZero;
}

// The number of samples in a data file of fileSize bytes: (fileSize -
// headerSize) / recordSize rounded half to even, so a part-record of more
// than half a record counts; 0 for a file shorter than its header. A record
// size of 0 or less (an unknown version) raises 6.
int64_t SampleCountOf(int64_t fileSize, int64_t headerSize, int32_t recordSize);
