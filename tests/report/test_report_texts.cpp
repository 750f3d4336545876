#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "ReportTexts.h"
#include "TestSupport.h"
#include "TrendError.h"

namespace {

using testsupport::ErrorNumberOf;

TEST(FormatScaleValue, SevenDigitsAlwaysAPoint) {
  const std::pair<float, std::string> cases[] = {
      {0.0f, "0."},
      {-0.0f, "0."},
      {32000.0f, "32000."},
      {100.0f, "100."},
      {0.25f, "0.25"},
      {0.1f, "0.1"},  // the float is 0.100000001490116...
      {-12.5f, "-12.5"},
      {1.0f / 3, "0.3333333"},
      {-2.0f / 3, "-0.6666667"},
      {123456.7f, "123456.7"},
      {1234567.0f, "1234567."},
      {16777215.0f, "16777220."},  // 8 digits, rounded to 7
      {std::numeric_limits<float>::max(), "340282300000000000000000000000000000000."},
      {-std::numeric_limits<float>::max(), "-340282300000000000000000000000000000000."},
      {0.00001234567f, "0.0000123457"},  // at most ten decimals
      {6e-11f, "0.0000000001"},
      {9.999999e-11f, "0.0000000001"},  // rounding carries into a new digit
      {1.5e-10f, "0.0000000002"},       // halves at the tenth decimal go to even
      {2.5e-10f, "0.0000000002"},
      {4e-11f, "0."},
      {5e-11f, "0."},
      {1e-30f, "0."},
      {-1e-30f, "0."},  // no "-0." for a value that shows as zero
      {std::numeric_limits<float>::denorm_min(), "0."},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
      {std::numeric_limits<float>::infinity(), "Inf"},
      {-std::numeric_limits<float>::infinity(), "-Inf"},
  };
  for (const auto& [x, text] : cases) EXPECT_EQ(FormatScaleValue(x), text) << x;
}

TEST(FormatMaskText, WidthDecimalsAndFlags) {
  const std::pair<uint32_t, std::string> cases[] = {
      {0, ""},
      {5, "#####"},
      {0x108, "######.#"},
      {0x10108, "#0####.#"},
      {0x20108, "#-####.#"},
      {0x100108, "#s####.#"},
      {0x110108, "#0s###.#"},
      {0x130108, "#0-s##.#"},
      {0x40108, "######.#EU"},
      {0x40304, ".###EU"},
      {0x0203, ".##"},
      {0x0204, "#.##"},
      {0x80880005, "#####"},  // bits outside the field are ignored
      // Flags that do not fit into a too narrow field are appended.
      {0x10000, "0"},
      {0x10001, "#0"},
      {0x130002, "#0-s"},
      {0x150000, "0sEU"},
      {0x40000, "EU"},
  };
  for (const auto& [format, text] : cases) {
    EXPECT_EQ(FormatMaskText(static_cast<int32_t>(format)), text) << std::hex << format;
  }
}

TEST(FormatMaskText, DecimalsWithoutRoomFail) {
  for (const uint32_t format : {0x0202u, 0x0302u, 0x0101u, 0x0100u, 0x40202u, 0xFFFFFFFFu}) {
    EXPECT_EQ(ErrorNumberOf([&] { FormatMaskText(static_cast<int32_t>(format)); }), kErrInvalidCall)
        << std::hex << format;
  }
}

TEST(NameTables, ExactValuesElseUnknown) {
  EXPECT_EQ(FileTypeName(0), "Trend file");
  for (const int16_t other : {1, -1, 32767}) EXPECT_EQ(FileTypeName(other), "Unknown");

  const char* const versions[] = {
      "2-byte Pre v5.00",  "2-byte Pre v5.00 scales", "2-byte v5.00-5.30", "2-byte v5.31-5.5x",
      "8-byte v5.31-5.5x", "2-byte v6.00+",           "8-byte v6.00+"};
  for (int32_t v = 0; v <= 6; ++v) EXPECT_EQ(VersionName(v), versions[v]) << v;
  for (const int32_t other : {-1, 7, 9, 65536 + 5}) EXPECT_EQ(VersionName(other), "Unknown");

  EXPECT_EQ(HistoryTypeName(0), "Periodic Trend");
  EXPECT_EQ(HistoryTypeName(4), "Event Trend");
  for (const int32_t other : {1, 2, 3, 5, -4}) EXPECT_EQ(HistoryTypeName(other), "Unknown");
}

}  // namespace
