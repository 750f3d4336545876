/*
 * Checks the text helpers of a report against tables of inputs and exact expected strings: scale
 * values, display masks, names for header codes and whole report lines. The helpers are
 * independent of each other, and only AppendReportLine works on text that builds up from call to
 * call. Input that cannot be shown is expected to raise an error with a given number, which
 * ErrorNumberOf returns for the comparison.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "ReportTexts.h"
#include "TestSupport.h"
#include "TrendError.h"

using namespace std::string_literals;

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
  // The low byte is the field width and the next byte the number of decimals; the point takes one
  // place of the width. So 0x108 is 8 wide with 1 decimal: six marks, the point, one mark. The
  // flags 0x10000 (0), 0x20000 (-) and 0x100000 (s) replace marks in that order from the second
  // place on, while 0x40000 adds EU behind the field without using its width.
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
  // The width must exceed the decimals by at least one, for the point: 0x0203 above still fits,
  // 0x0202 does not. The EU flag in 0x40202 gives no extra room, and 0xFFFFFFFF asks for 255
  // decimals in 255 places.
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
  // 65536 + 5 would turn into the known version 5 if the number were cut to 16 bits.
  for (const int32_t other : {-1, 7, 9, 65536 + 5}) EXPECT_EQ(VersionName(other), "Unknown");

  EXPECT_EQ(HistoryTypeName(0), "Periodic Trend");
  EXPECT_EQ(HistoryTypeName(4), "Event Trend");
  for (const int32_t other : {1, 2, 3, 5, -4}) EXPECT_EQ(HistoryTypeName(other), "Unknown");
}

TEST(AppendReportLine, HeadingAtStartAndAfterALine) {
  std::string report;
  // An empty value makes the line a heading: a blank line goes before it, even at the start of the
  // report, and the annotation is dropped.
  AppendReportLine(report, "Master Header", "", "ignored");
  EXPECT_EQ(report, "\r\nMaster Header\r\n");
  AppendReportLine(report, "Mode", "0", "");
  AppendReportLine(report, "File Header 0", "", "");
  EXPECT_EQ(report, "\r\nMaster Header\r\nMode              0 \r\n\r\nFile Header 0\r\n");
}

TEST(AppendReportLine, FieldLines) {
  struct Case {
    std::string label, value, annotation, line;
  };
  // Labels are padded to 18 characters; one of exactly 18 runs straight into the value, a longer
  // one gets a single space. The value ends at its first NUL and is followed by a space, then by
  // the annotation in brackets if there is one. The s suffix on the literals keeps the embedded
  // NULs, which a plain literal would lose on conversion to std::string.
  const Case cases[] = {
      {"Version", "5", "2-byte v6.00+", "Version           5 [2-byte v6.00+]\r\n"},
      {"Mode", "0", "", "Mode              0 \r\n"},
      {"Title", "Tank\0\0"s, "", "Title             Tank \r\n"},
      // A first-character NUL is a value, not a missing one: no heading.
      {"Title", "\0Tank"s, "", "Title              \r\n"},
      {"Eng Units", "AB\tC", "", "Eng Units         AB<TAB>C \r\n"},
      {"Name", "\xE9\x7F", "x", "Name              <233>\x7F [x]\r\n"},
      {"Label of 18 chars.", "1", "", "Label of 18 chars.1 \r\n"},
      {"A label longer than eighteen", "1", "", "A label longer than eighteen 1 \r\n"},
  };
  for (const Case& c : cases) {
    std::string report = "before\r\n";
    AppendReportLine(report, c.label, c.value, c.annotation);
    EXPECT_EQ(report, "before\r\n" + c.line) << c.label;
  }
}

// The report line passes its value through the escape's counter.
TEST(AppendReportLine, LongValuesOverflowAsTheEscapeDoes) {
  std::string report;
  EXPECT_EQ(ErrorNumberOf([&] { AppendReportLine(report, "Title", std::string(40000, 'x'), ""); }),
            kErrOverflow);
}

}  // namespace
