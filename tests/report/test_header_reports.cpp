/*
 * Checks the text reports made from data file headers, file headers and master headers, down to
 * blanks, brackets and line ends. Data headers are written to a temporary file and loaded back,
 * while file and master headers are filled in directly. One full report, kTankReport, serves as
 * the base: tests for other layouts edit single lines of it with ReplaceLine and RemoveLine and
 * compare the whole. The later tests instead change one field of a fresh header at a time and look
 * for the one line it must give, or for the error number that must come in place of a report.
 */
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "BinaryFile.h"
#include "HeaderReports.h"
#include "MessageRecorder.h"
#include "TankFixture.h"
#include "TestSupport.h"
#include "TrendError.h"
#include "TrendWriter.h"
#include "clsDataHeader.h"

namespace {

using trendwriter::DataHeaderFields;

// Joins report lines with CR LF after each; the first line of a report is "".
std::string Report(std::initializer_list<std::string> lines) {
  // The last line gets its CR LF too, and a leading "" turns into a bare CR LF, which is the empty
  // line before a heading.
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

using testsupport::TankFields;

// Loads a header from a data file written with the given fields, so the report
// is made of what the loader really holds (NUL padding, event number texts).
clsDataHeader LoadedHeader(const DataHeaderFields& fields, MessageSink& messages) {
  // Locals are destroyed in reverse order, so the file object goes before the directory that holds
  // its file. The header is returned by value and outlives both.
  trendwriter::TempDir dir;
  std::string path = dir.Write("TANK1.000", trendwriter::DataHeaderBytes(fields));
  BinaryFile file(path);
  clsDataHeader header;
  header.Load(file, messages);
  return header;
}

// The same for a header that loads without a message.
clsDataHeader LoadedHeader(const DataHeaderFields& fields) {
  testsupport::MessageRecorder messages;
  clsDataHeader header = LoadedHeader(fields, messages);
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
  return header;
}

// Labels are padded to 18 columns, and a value without a bracketed text is followed by one blank,
// so the blanks at the line ends matter. The numbers agree with each other: 3600 samples of 1
// second span 1104537600 to 1104541200. Format 262408 is 0x40108, whose low byte 8 is the width of
// "######.#" and whose next byte 1 is its number of decimals.
const std::string kTankReport = Report({
    "",
    "Data File",
    "Title             Tank 1 Level ",
    "Raw Zero          0. ",
    "Raw Full          32000. ",
    "Eng Zero          0. ",
    "Eng Full          100. ",
    "ID                TNK1 ",
    "File Type         0 [Trend file]",
    "Version           5 [2-byte v6.00+]",
    "Start Event #     0 ",
    "Log Name          TANK1_LEVEL ",
    "Mode              0 ",
    "Area              0 ",
    "Privilege         0 ",
    "History Type      0 [Periodic Trend]",
    "Sample Period     1000 [1 sec]",
    "Eng Units         % ",
    "Format            262408 [######.#EU]",
    "Start Time        1104537600 [01/01/2005 00:00:00 GMT]",
    "End Time          1104541200 [01/01/2005 01:00:00 GMT]",
    "Data Length       3600 ",
    "File Pointer      1800 ",
    "End Event #       0 ",
});

// The CR LF on both sides makes only a whole line match. The erase starts after the first CR LF
// and takes the line with its own, so the neighbours stay properly separated. A failed ASSERT
// leaves just this helper; the calling test goes on and fails at its comparison.
void RemoveLine(std::string& report, const std::string& line) {
  std::size_t at = report.find("\r\n" + line + "\r\n");
  ASSERT_NE(at, std::string::npos) << line;
  report.erase(at + 2, line.size() + 2);
}

// Only the end of the line is anchored, so the text should start with its label; a mere tail could
// match an earlier line. The CR LF after it is searched for but not replaced. The text may carry a
// leading CR LF of its own, as the heading replacement does.
void ReplaceLine(std::string& report, const std::string& from, const std::string& to) {
  std::size_t at = report.find(from + "\r\n");
  ASSERT_NE(at, std::string::npos) << from;
  report.replace(at, from.size(), to);
}

TEST(DataHeaderReport, TankLevelVersion5IsReportedByteForByte) {
  EXPECT_EQ(DataHeaderReport(LoadedHeader(TankFields(5))), kTankReport);
}

// Version 4 differs from version 5 in three ways: event numbers keep five digits, times are counts
// of 100 ns since 1601, and their dates show milliseconds. For the start, (1104537600 +
// 11644473600) * 10,000,000 gives 127490112000000000.
TEST(DataHeaderReport, TankLevelVersion4ShowsWideEventNumbersAndTicks) {
  std::string expected = kTankReport;
  ReplaceLine(expected, "Version           5 [2-byte v6.00+]",
              "Version           4 [8-byte v5.31-5.5x]");
  ReplaceLine(expected, "Start Event #     0 ", "Start Event #     00000 ");
  ReplaceLine(expected, "Start Time        1104537600 [01/01/2005 00:00:00 GMT]",
              "Start Time        127490112000000000 [01/01/2005 00:00:00.000 GMT]");
  ReplaceLine(expected, "End Time          1104541200 [01/01/2005 01:00:00 GMT]",
              "End Time          127490148000000000 [01/01/2005 01:00:00.000 GMT]");
  ReplaceLine(expected, "End Event #       0 ", "End Event #       00000 ");
  EXPECT_EQ(DataHeaderReport(LoadedHeader(TankFields(4))), expected);
}

// A file header lists the shared fields in the data header's order, with
// "Name" in place of "Title" and the four scale lines.
TEST(FileHeaderReport, ListsTheSharedFieldsInTheDataHeaderOrder) {
  // Copying from a loaded header brings along the texts as the loader holds them, so both reports
  // start from the same values.
  clsDataHeader data = LoadedHeader(TankFields(5));
  clsHSTHeader file;
  file.Name = data.Title;
  file.ID = data.ID;
  file.FileType = data.FileType;
  file.Version = data.Version;
  file.StartEvNo = data.StartEvNo;
  file.LogName = data.LogName;
  file.Mode = data.Mode;
  file.Area = data.Area;
  file.Priv = data.Priv;
  file.HistoryType = data.HistoryType;
  file.SamplePeriod = data.SamplePeriod;
  // Both period fields are needed: the raw number is printed first, and the seconds appear in the
  // brackets.
  file.SamplePeriodRaw = data.SamplePeriodRaw;
  file.sEngUnits = data.sEngUnits;
  file.Format = data.Format;
  file.StartTime = data.StartTime;
  file.EndTime = data.EndTime;
  file.DataLength = data.DataLength;
  file.FilePointer = data.FilePointer;
  file.EndEvNo = data.EndEvNo;

  std::string expected = kTankReport;
  // The leading CR LF stands in both texts, so the empty line before the heading is kept. The 7 is
  // the number passed to FileHeaderReport below.
  ReplaceLine(expected, "\r\nData File", "\r\nFile Header 7");
  ReplaceLine(expected, "Title             Tank 1 Level ", "Name              Tank 1 Level ");
  for (const char* scale : {"Raw Zero          0. ", "Raw Full          32000. ",
                            "Eng Zero          0. ", "Eng Full          100. "}) {
    RemoveLine(expected, scale);
  }
  EXPECT_EQ(FileHeaderReport(file, 7), expected);
}

TEST(MasterHeaderReport, ReportsEveryFieldWithItsName) {
  clsHSTMaster master;
  // Ten characters and 118 NULs make a 128-character title, of which the report may show just the
  // part before the first NUL.
  master.Title = std::string("FLOW TREND") + std::string(118, '\0');
  master.ID = "FLW\tA";
  master.FileType = 3;
  master.Version = 6;
  master.Mode = -2;
  master.History = 10;
  master.nFiles = -1;
  master.NextFile = 1;
  master.AddOn = 2;
  EXPECT_EQ(MasterHeaderReport(master), Report({
                                            "",
                                            "Master Header",
                                            "Title             FLOW TREND ",
                                            "ID                FLW<TAB>A ",
                                            "File Type         3 [Unknown]",
                                            "Version           6 [8-byte v6.00+]",
                                            "Mode              -2 ",
                                            "Max Files         10 ",
                                            "# Files           -1 ",
                                            "Next              1 ",
                                            "Add On            2 ",
                                        }));
}

// A field change and the report line it must give, for the fields that data
// file headers and file headers share.
struct LineCase {
  const char* name;
  // An empty function means that the case does not apply to this kind of header, and the loop
  // skips it.
  std::function<void(clsDataHeader&)> onData;
  std::function<void(clsHSTHeader&)> onFile;
  // Empty stands for a title or name line without a value. The loop fills in the right label,
  // since data headers say "Title" and file headers "Name".
  std::string line;
};

// The setter is copied into both functions, so it has to be a generic lambda that compiles for
// either header type and uses only fields both have.
template <class Setter>
LineCase Shared(const char* name, Setter set, std::string line) {
  return {name, set, set, std::move(line)};
}

TEST(HeaderReports, FieldLines) {
  // In the rounding case, the count lies 9,995,000 ticks past the full second, which is 999.5 ms.
  // That rounds to 1000 and is printed as ".1000" with no carry into the seconds. Texts with a NUL
  // inside are built with an explicit length, because a plain literal would end at the NUL.
  const LineCase cases[] = {
      Shared(
          "format 0 has no brackets", [](auto& h) { h.Format = 0; }, "Format            0 "),
      Shared(
          "unknown version", [](auto& h) { h.Version = 9; }, "Version           9 [Unknown]"),
      Shared(
          "negative version", [](auto& h) { h.Version = -1; }, "Version           -1 [Unknown]"),
      Shared(
          "unknown history type", [](auto& h) { h.HistoryType = 1; },
          "History Type      1 [Unknown]"),
      Shared(
          "event trend", [](auto& h) { h.HistoryType = 4; }, "History Type      4 [Event Trend]"),
      Shared(
          "half-second period",
          [](auto& h) {
            h.SamplePeriodRaw = 500;
            h.SamplePeriod = 0.5;
          },
          "Sample Period     500 [0.5 sec]"),
      Shared(
          "period in seconds of the oldest layouts",
          [](auto& h) {
            // Here the raw number is already in seconds, so both fields hold 10, unlike the case
            // above, where 500 ms is 0.5 sec.
            h.SamplePeriodRaw = 10;
            h.SamplePeriod = 10;
          },
          "Sample Period     10 [10 sec]"),
      Shared(
          "millisecond part rounding to 1000",
          [](auto& h) { h.StartTime.Raw = TimeValue::FromTicks(127490112009995000LL); },
          "Start Time        127490112009995000 [01/01/2005 00:00:00.1000 GMT]"),
      Shared(
          "seconds 0 is a time, not a heading",
          [](auto& h) { h.EndTime.Raw = TimeValue::FromSeconds(0); },
          "End Time          0 [01/01/1970 00:00:00 GMT]"),
      Shared(
          "control characters spelled out", [](auto& h) { h.LogName = "A\tB\x01\xE9"; },
          "Log Name          A<TAB>B<1><233> "),
      Shared(
          "units cut at the first NUL", [](auto& h) { h.sEngUnits = std::string("m3\0/h", 5); },
          "Eng Units         m3 "),
      Shared(
          "first character NUL: an empty value, not a heading",
          [](auto& h) { h.ID = std::string(8, '\0'); }, "ID                 "),
      Shared(
          "negative 32-bit numbers", [](auto& h) { h.DataLength = -5; }, "Data Length       -5 "),
      Shared(
          "format with flags", [](auto& h) { h.Format = 0x130108; },
          "Format            1245448 [#0-s##.#]"),
      {"title with a NUL first", [](clsDataHeader& h) { h.Title = std::string("\0Tank", 5); },
       [](clsHSTHeader& h) { h.Name = std::string("\0Tank", 5); }, ""},
      {"scale values", [](clsDataHeader& h) { h.EngFull = -12.5f; }, nullptr,
       "Eng Full          -12.5 "},
      {"file type of a file header out of the 16-bit range", nullptr,
       [](clsHSTHeader& h) { h.FileType = 65536; }, "File Type         65536 [Unknown]"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string line = c.line;
    if (c.onData) {
      // A fresh header for each case keeps one change from showing up in the next.
      clsDataHeader data = LoadedHeader(TankFields(5));
      c.onData(data);
      std::string expected = line.empty() ? "Title              " : line;
      std::string report = DataHeaderReport(data);
      // With CR LF on both sides the line must match in full, including its trailing blank.
      EXPECT_NE(report.find("\r\n" + expected + "\r\n"), std::string::npos) << report;
    }
    if (c.onFile) {
      clsHSTHeader file;
      file.Name = "N";
      // Gives both times a value, since a time without one is printed as a heading. The case's own
      // change comes afterwards, so it can still replace either time.
      file.StartTime.Raw = TimeValue::FromSeconds(1);
      file.EndTime.Raw = TimeValue::FromSeconds(1);
      c.onFile(file);
      std::string expected = line.empty() ? "Name               " : line;
      std::string report = FileHeaderReport(file, 0);
      EXPECT_NE(report.find("\r\n" + expected + "\r\n"), std::string::npos) << report;
    }
  }
}

// A heading stands after an empty line; a field line never does.
TEST(HeaderReports, FirstCharacterNulGivesAFieldLineNotAHeading) {
  clsDataHeader data = LoadedHeader(TankFields(5));
  data.Title = std::string("\0Tank", 5);
  std::string report = DataHeaderReport(data);
  // Searching backwards from position 0 can match only at the very start, so this tests a prefix.
  // It shows that no empty line slips in between the heading, the title line and "Raw Zero".
  EXPECT_EQ(report.rfind("\r\nData File\r\nTitle              \r\nRaw Zero", 0), 0u);
}

TEST(DataHeaderReport, UnknownVersionEndsNormallyWithTimesAsHeadings) {
  testsupport::MessageRecorder boxes;
  DataHeaderFields fields = TankFields(5);
  fields.Version = 9;
  clsDataHeader header = LoadedHeader(fields, boxes);
  // The loader reports the unknown version once, yet still leaves a header that can be reported
  // on.
  EXPECT_EQ(boxes.shown.size(), 1u);

  std::string report = DataHeaderReport(header);
  EXPECT_EQ(report.rfind("\r\nData File\r\n", 0), 0u);
  // The fields after the version stay at 0 instead of the 3600 and 1800 seen in kTankReport. Each
  // time without a value becomes an empty line and a bare label, the same form as a heading.
  EXPECT_NE(report.find("Format            0 \r\n\r\nStart Time\r\n\r\nEnd Time\r\n"
                        "Data Length       0 \r\nFile Pointer      0 \r\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("Sample Period     0 [0 sec]\r\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("GMT"), std::string::npos) << "a time without a value has no date";
}

using testsupport::ErrorNumberOf;

TEST(HeaderReports, FieldsThatCannotBeShownFailTheWholeReport) {
  // 2.7e18 ticks are 2.7e11 seconds, or about 8,556 years after 1601, which lands beyond the year
  // 10,000.
  const TimeValue kAfter9999 = TimeValue::FromTicks(2700000000000000000LL);
  // Both functions are set in each of these cases, so the loop calls them without a check. The
  // format cases put the decimals in the second byte and the width in the lowest: 0x0302 asks for
  // 3 decimals in a width of 2.
  const struct {
    const char* name;
    std::function<void(clsDataHeader&)> onData;
    std::function<void(clsHSTHeader&)> onFile;
    int error;
  } cases[] = {
      {"decimals fill the width", [](clsDataHeader& h) { h.Format = 0x0202; },
       [](clsHSTHeader& h) { h.Format = 0x0202; }, kErrInvalidCall},
      {"more decimals than width", [](clsDataHeader& h) { h.Format = 0x0302; },
       [](clsHSTHeader& h) { h.Format = 0x0302; }, kErrInvalidCall},
      {"start after year 9999", [&](clsDataHeader& h) { h.StartTime.Raw = kAfter9999; },
       [&](clsHSTHeader& h) { h.StartTime.Raw = kAfter9999; }, kErrOverflow},
      {"end after year 9999", [&](clsDataHeader& h) { h.EndTime.Raw = kAfter9999; },
       [&](clsHSTHeader& h) { h.EndTime.Raw = kAfter9999; }, kErrOverflow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clsDataHeader data = LoadedHeader(TankFields(6));
    c.onData(data);
    // The assignment takes place only if the call returns, so the old text surviving shows that
    // the error came in place of a report, not after a partial one.
    std::string result = "untouched";
    EXPECT_EQ(ErrorNumberOf([&] { result = DataHeaderReport(data); }), c.error);
    EXPECT_EQ(result, "untouched");
    clsHSTHeader file;
    c.onFile(file);
    // The file header must fail with the same number as the data header, although nothing but the
    // field under test was set on it.
    EXPECT_EQ(ErrorNumberOf([&] { result = FileHeaderReport(file, 0); }), c.error);
    EXPECT_EQ(result, "untouched");
  }
}

}  // namespace
