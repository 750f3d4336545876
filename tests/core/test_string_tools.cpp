/*
 * Checks the text helpers with tables of inputs and exact results, and the split of a double into
 * two 32-bit words. Embedded NULs are written with the s suffix, because a string built from a
 * plain literal would already end at the first one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "StringTools.h"
#include "TestSupport.h"
#include "TrendError.h"

using namespace std::string_literals;

namespace {

using testsupport::ErrorNumberOf;

// Codes from 0x20 to 0x7F pass unchanged; tab, LF, CR and SUB get names, and other codes their
// decimal value, so 0x1F becomes <31>. A NUL ends the text, and what follows it is dropped.
TEST(EscapeControlChars, SpellsOutControlAndHighCodes) {
  struct Case {
    std::string text, escaped;
  };
  const Case cases[] = {
      {"", ""},
      {"plain text ~", "plain text ~"},
      {"AB\tC", "AB<TAB>C"},
      {"a\nb\rc\x1A", "a<LF>b<CR>c<SUB>"},
      {"\x01\x07\x1F", "<1><7><31>"},
      {" \x7F", " \x7F"},
      {"\x80\xE9\xFF", "<128><233><255>"},
      {"Tank\0\0"s, "Tank"},
      {"ab\0\tcd"s, "ab"},
      {"\0abc"s, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeControlChars(c.text), c.escaped) << c.text;
}

TEST(EscapeControlChars, MoreThan32767CharactersOverflow) {
  // 32767 is the last length allowed. An x is not spelled out, so input and output are equally
  // long here.
  EXPECT_EQ(EscapeControlChars(std::string(32767, 'x')).size(), 32767u);
  EXPECT_EQ(ErrorNumberOf([] { EscapeControlChars(std::string(32768, 'x')); }), kErrOverflow);
}

TEST(TrimAtNul, CutsAtFirstNul) {
  EXPECT_EQ(TrimAtNul("Tank\0 1\0"s), "Tank");
  EXPECT_EQ(TrimAtNul("%  "), "%  ");
  EXPECT_EQ(TrimAtNul("\0\0"s), "");
  EXPECT_EQ(TrimAtNul(""), "");
}

TEST(Int64Text, AtLeastFiveDigits) {
  // The padding counts digits without the sign: -12 becomes -00012. The minimum has no positive
  // counterpart in 64 bits, so it cannot simply be negated first.
  const std::pair<int64_t, std::string> cases[] = {
      {0, "00000"},
      {12, "00012"},
      {-12, "-00012"},
      {99999, "99999"},
      {-99999, "-99999"},
      {123456, "123456"},
      {127490112000000000, "127490112000000000"},
      {std::numeric_limits<int64_t>::max(), "9223372036854775807"},
      {std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
  };
  for (const auto& [v, text] : cases) EXPECT_EQ(Int64Text(v), text) << v;
}

TEST(IntegerText, DecimalWithoutPadding) {
  const std::pair<int64_t, std::string> cases[] = {
      {0, "0"},
      {-32001, "-32001"},
      {1104537600, "1104537600"},
      {std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
  };
  for (const auto& [v, text] : cases) EXPECT_EQ(IntegerText(v), text) << v;
}

TEST(DoubleBits, SplitsLowAndHighWordsUnchanged) {
  const DoubleWords one = DoubleBits(1.0);
  EXPECT_EQ(one.Low, 0u);
  EXPECT_EQ(one.High, 0x3FF00000u);
  EXPECT_EQ(DoubleBits(-0.0).High, 0x80000000u);
  // The not-available mark is a NaN: its bits, payload included, survive.
  const DoubleWords na = DoubleBits(std::bit_cast<double>(uint64_t{0xFFFFBBBBFFFFBBBB}));
  EXPECT_EQ(na.Low, 0xFFFFBBBBu);
  EXPECT_EQ(na.High, 0xFFFFBBBBu);
  // Eight different bytes show that neither the words nor the bytes within them are swapped.
  const DoubleWords mixed = DoubleBits(std::bit_cast<double>(uint64_t{0x0123456789ABCDEF}));
  EXPECT_EQ(mixed.Low, 0x89ABCDEFu);
  EXPECT_EQ(mixed.High, 0x01234567u);
}

}  // namespace
