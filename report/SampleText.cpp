/*
 * Builds the display text of a sample value and finds the marks again in finished text. The
 * variant's type and the version's layout choose an eight-byte or a two-byte form. Each form tests
 * the stored status before it formats a measurement, so a marked value is never shown as one. The
 * append functions take units already cleaned by SampleUnitsText; SampleText cleans them itself.
 */
#include "SampleText.h"

#include <charconv>
#include <type_traits>

#include "DoubleText.h"
#include "StringTools.h"

namespace {

void AppendEightByteText(std::string& out, double x) {
  const SampleStatus status = StoredStatus(x);
  if (status == SampleStatus::Ok) {
    AppendDoubleText(out, x);
  } else {
    out.append(MarkOf(status));
  }
}

// The raw number is written in every case. A marked value adds its mark in brackets, a scaled one
// its scaled number and units. An unscaled good value stays the bare number, without units.
void AppendTwoByteText(std::string& out, int32_t raw, double EngZero, double EngFull,
                       std::string_view units) {
  // The longest 32-bit number, "-2147483648", takes 11 characters, so to_chars cannot run out of
  // room and its error code is not examined.
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, raw).ptr);
  const SampleStatus status = StoredStatus(raw);
  if (status != SampleStatus::Ok) {
    out.append(" [");
    out.append(MarkOf(status));
    out.push_back(']');
  } else if (IsScaled(EngZero, EngFull)) {
    out.append(" [");
    AppendDoubleText(out, ScaleRawValue(static_cast<double>(raw), EngZero, EngFull));
    if (!units.empty()) {
      out.push_back(' ');
      out.append(units);
    }
    out.push_back(']');
  }
}

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Compares the text at p with an upper-case mark, ignoring the case of the text.
bool MatchesMark(std::string_view text, std::size_t p, std::string_view mark) {
  // p must not lie beyond the end of text, or this unsigned subtraction would wrap; FirstMark
  // passes only positions that find returned.
  if (text.size() - p < mark.size()) return false;
  for (std::size_t i = 0; i < mark.size(); ++i) {
    if (AsciiUpper(text[p + i]) != AsciiUpper(mark[i])) return false;
  }
  return true;
}

}  // namespace

std::string SampleUnitsText(std::string_view sEngUnits) {
  std::string units(TrimAtNul(sEngUnits));
  for (char& c : units) {
    // Without the cast, a platform with signed char would see bytes from 128 up as negative and
    // blank them too.
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  }
  return units;
}

void AppendSampleValueText(std::string& out, const SampleValueT& value, int32_t Version,
                           double EngZero, double EngFull, std::string_view units) {
  std::visit(
      [&](auto v) {
        using T = std::decay_t<decltype(v)>;
        // This must be a compile-time branch, because the conversions below would not compile for
        // monostate.
        if constexpr (std::is_same_v<T, std::monostate>) {
          // No value was read for this sample: nothing to show.
        } else if (IsWideLayout(Version)) {
          AppendEightByteText(out, static_cast<double>(v));
        } else if constexpr (std::is_same_v<T, double>) {
          // A float in a 2-byte layout cannot come from the readers; show it
          // unscaled rather than guess a conversion.
          AppendDoubleText(out, v);
        } else {
          AppendTwoByteText(out, static_cast<int32_t>(v), EngZero, EngFull, units);
        }
      },
      value);
}

void AppendSampleText(std::string& out, const SampleValueT& value, int32_t Version, double EngZero,
                      double EngFull, std::string_view units, int32_t SampleNo, int32_t limit) {
  AppendSampleValueText(out, value, Version, EngZero, EngFull, units);
  // The limit itself still counts as written: with limit 100, sample 100 gets no suffix and sample
  // 101 does.
  if (SampleNo > limit) out.append(kUninitializedSuffix);
}

std::string SampleText(const SampleValueT& value, int32_t Version, double EngZero, double EngFull,
                       std::string_view sEngUnits, int32_t SampleNo, int32_t limit) {
  std::string text;
  AppendSampleText(text, value, Version, EngZero, EngFull, SampleUnitsText(sEngUnits), SampleNo,
                   limit);
  return text;
}

std::string_view FirstMark(std::string_view text) {
  // Relies on each mark starting with '<'. A '<' that starts none, such as one in the units, is
  // stepped over by a single character, so a mark right behind it is still found.
  for (std::size_t p = text.find('<'); p != std::string_view::npos; p = text.find('<', p + 1)) {
    for (std::string_view mark : {kMarkNA, kMarkGated, kMarkUninitialized}) {
      if (MatchesMark(text, p, mark)) return mark;
    }
  }
  return {};
}

bool IsValidSampleText(std::string_view text) { return FirstMark(text).empty(); }
