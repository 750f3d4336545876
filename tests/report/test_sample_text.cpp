#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "ReferenceListing.h"
#include "SampleText.h"
#include "TrendWriter.h"

namespace {

using trendwriter::DoubleFromBits;
using trendwriter::kGatedBits;
using trendwriter::kNaBits;

struct TwoByteCase {
  int32_t raw;  // a 16-bit value unless it does not fit (then a 32-bit event value)
  double engZero, engFull;
  std::string units;
  std::string expected;
};

SampleValueT TwoByteValue(int32_t raw) {
  if (raw >= -32768 && raw <= 32767) return static_cast<int16_t>(raw);
  return raw;
}

TEST(SampleText, TwoByteValuesScaleWithUnitsInBrackets) {
  const std::string percentPadded = std::string("%") + std::string(7, '\0');
  const std::string allNul(8, '\0');
  const TwoByteCase cases[] = {
      {16000, 0, 100, percentPadded, "16000 [50 %]"},
      {1, 0, 100, percentPadded, "1 [0.003125 %]"},
      {12345, 0, 100, percentPadded, "12345 [38.578125 %]"},
      {7, 0, 100, percentPadded, "7 [0.021875 %]"},
      {16000, 0, 100, allNul, "16000 [50]"},
      {0, -50, 150, "", "0 [-50]"},
      {32000, -50, 150, "", "32000 [150]"},
      {16000, 0, 32000, "%", "16000"},
      {-32000, 0, 100, "%", "-32000 [-100 %]"},
      {-32768, 0, 32000, "", "-32768"},
      // 32-bit values of 12-byte event samples scale the same way.
      {100000, 0, 100, "%", "100000 [312.5 %]"},
      {-32001, 0, 100, "%", "-32001 [<NA>]"},
      // The marks whatever the scale, also where no scaling applies.
      {-32001, 0, 32000, "%", "-32001 [<NA>]"},
      {-32002, -50, 150, "%", "-32002 [<GATED>]"},
      {-32002, 0, 32000, "", "-32002 [<GATED>]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SampleText(TwoByteValue(c.raw), 5, c.engZero, c.engFull, c.units, 1, 100), c.expected)
        << c.raw << " " << c.engZero << ".." << c.engFull;
  }
  // Every layout version but 4 and 6 holds 2-byte values.
  for (int32_t version : {0, 1, 2, 3, 5}) {
    EXPECT_EQ(SampleText(int16_t{16000}, version, 0, 100, "%", 1, 100), "16000 [50 %]");
  }
}

TEST(SampleText, ScaleEndsAreWidenedFloats) {
  const double widened = static_cast<double>(0.1f);  // 0.10000000149011612
  EXPECT_EQ(SampleText(int16_t{16000}, 5, 0, widened, "", 1, 100), "16000 [0.0500000007450581]");
  // Difference, quotient, product and sum, each rounded: 0.003125 x 7 is not
  // the 0.021875 that 700 / 32000 would give.
  EXPECT_EQ(ScaleRawValue(7, 0, 100), 0.021875000000000002);
  EXPECT_EQ(ScaleRawValue(0, -50, 150), -50.0);
}

TEST(SampleText, ControlCharactersInUnitsBecomeBlanks) {
  struct Case {
    std::string units, expected;
  } cases[] = {
      {"m\t3", "16000 [50 m 3]"},
      {"a\r\nb", "16000 [50 a  b]"},
      {std::string("\x01\x1f", 2), "16000 [50   ]"},
      {"\xB0"
       "C",
       "16000 [50 \xB0"
       "C]"},                                         // bytes above 127 stay
      {std::string("%\0\tjunk", 7), "16000 [50 %]"},  // cut at the NUL first
      {"\x7f", "16000 [50 \x7f]"},                    // DEL is not below 32
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SampleText(int16_t{16000}, 5, 0, 100, c.units, 1, 100), c.expected);
  }
  EXPECT_EQ(SampleUnitsText(std::string("k\tg\0x", 5)), "k g");
}

TEST(SampleText, EightByteValuesAreNotScaled) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    std::string expected;
  } cases[] = {
      {12.5, "12.5"},
      {-0.0, "0"},
      {1e-5, "1E-05"},
      {DoubleFromBits(kNaBits), "<NA>"},
      {DoubleFromBits(kGatedBits), "<GATED>"},
      // One word of a mark alone is no mark: some other NaN.
      {DoubleFromBits(0x7FF8BBBBFFFFBBBBULL), "NaN"},
      {DoubleFromBits(0xFFFFBBBB00000000ULL), "NaN"},
      {DoubleFromBits(0xFFFFAAAAFFFFBBBBULL), "NaN"},
      {nan, "NaN"},
      {inf, "Inf"},
      {-inf, "-Inf"},
  };
  for (int32_t version : {4, 6}) {
    for (const auto& c : cases) {
      EXPECT_EQ(SampleText(c.value, version, -50, 150, "%", 1, 100), c.expected) << c.expected;
    }
  }
}

TEST(SampleText, UninitializedMarkOnlyAboveTheLimit) {
  const double na = DoubleFromBits(kNaBits);
  EXPECT_EQ(SampleText(na, 6, 0, 100, "", 101, 100), "<NA> <Uninitialized data>");
  EXPECT_EQ(SampleText(na, 6, 0, 100, "", 100, 100), "<NA>");
  EXPECT_EQ(SampleText(int16_t{16000}, 5, 0, 100, "%", 2, 1), "16000 [50 %] <Uninitialized data>");
  // Signed comparison: every sample lies above a negative limit.
  EXPECT_EQ(SampleText(12.5, 4, 0, 100, "", 1, -1), "12.5 <Uninitialized data>");
  EXPECT_EQ(SampleText(12.5, 4, 0, 100, "", -5, -1), "12.5");
}

TEST(SampleText, IsValidSampleTextFindsMarksInAnyCase) {
  struct Case {
    std::string line;
    bool valid;
  } cases[] = {
      {"01/01/2005 00:00:00.000 GMT\t16000 [50 %]", true},
      {"x\t-32001 [<NA>]", false},
      {"x\t<na>", false},
      {"x\t-32002 [<Gated>]", false},
      {"x\t1 <uninitialized DATA>", false},
      {"x\t1 [2 <NA>]", false},  // a mark in the units counts too
      {"NA GATED Uninitialized data", true},
      {"<N A> <GATE> <Uninitialized>", true},
      {"<<NA>", false},
      {"<NA", true},
      {"", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsValidSampleText(c.line), c.valid) << c.line;
    EXPECT_EQ(testsupport::ReferenceLineIsValid(c.line), c.valid) << "reference: " << c.line;
  }
}

}  // namespace
