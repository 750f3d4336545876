/*
 * Checks that a data file's header is read correctly in the layouts of versions 0 to 6. Most tests
 * fill a DataHeaderFields, turn it into bytes with DataHeaderBytes, write these to a temporary
 * folder and compare what Load finds; one places bytes by hand so as not to depend on that writer.
 * Load first probes the version word at offset 138, which decides the header size and whether
 * event numbers and times are 32 or 64 bits wide. Unknown versions, short files, read errors and
 * oversized files are covered as well.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <ostream>
#include <string>

#include "BinaryFile.h"
#include "FileFaults.h"
#include "MessageRecorder.h"
#include "TestSupport.h"
#include "TrendError.h"
#include "TrendWriter.h"
#include "clsDataHeader.h"

using testsupport::ExpectError;
using testsupport::MessageRecorder;
using trendwriter::DataHeaderBytes;
using trendwriter::DataHeaderFields;
using trendwriter::TempDir;

namespace {

// The file object is gone once the header is returned, so checks on the result rest on what Load
// stored in it.
clsDataHeader LoadFrom(const std::string& path, MessageSink& messages) {
  BinaryFile file(path);
  clsDataHeader header;
  header.Load(file, messages);
  return header;
}

// The same for a header that loads without a message.
clsDataHeader LoadFrom(const std::string& path) {
  MessageRecorder messages;
  clsDataHeader header = LoadFrom(path, messages);
  // The streamed text is evaluated only when the check fails, and then shown has at least one
  // entry, so front() is valid.
  EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
  return header;
}

// Header texts come back at the full width of their field, zero bytes included, so the expected
// text must be filled up in the same way. A text longer than width would be cut.
std::string Padded(const std::string& text, std::size_t width) {
  std::string s = text;
  s.resize(width, '\0');
  return s;
}

struct LayoutCase {
  int16_t version;
  int headerSize;
  std::size_t logNameWidth;
  bool wide;  // 64-bit event numbers and tick times
};

// Found by GoogleTest through the argument type; it makes a failing case print its version and
// size instead of raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << "version " << c.version << ", " << c.headerSize << " bytes";
}

class DataHeaderLayouts : public ::testing::TestWithParam<LayoutCase> {};

// Every field written by the independent writer comes back through the
// reader, at the same values, with texts kept to their whole field width.
TEST_P(DataHeaderLayouts, EveryFieldRoundTrips) {
  const LayoutCase c = GetParam();
  DataHeaderFields f;
  // The length is given because the literal has a zero byte inside, at which a plain conversion
  // would stop. The reader must keep the text after it too.
  f.Title = std::string("Boiler 3 outlet\0temp", 20);
  f.RawZero = -1.5f;
  f.RawFull = 32000.25f;
  f.EngZero = -40.0f;
  f.EngFull = 1234.5f;
  f.ID = "ID-12345";
  f.FileType = -2;
  f.Version = c.version;
  // The wide number needs more than 32 bits, so a reader that took half of the field would be
  // caught.
  f.StartEvNo = c.wide ? 123456789012LL : -5;
  f.LogName = std::string(c.logNameWidth, 'L');  // fills the field to its last byte
  f.Mode = -123456789;
  f.Area = 7;
  f.Priv = -8;
  f.HistoryType = 4;
  f.SamplePeriodRaw = 5000;
  f.sEngUnits = "degC";
  f.Format = 0x0302;
  // Both forms name the same instant, 2005-01-01: ticks of 100 ns since 1601 in wide layouts,
  // seconds since 1970 in narrow ones.
  f.StartTime = c.wide ? 127490112000000000LL : 1104537600;
  f.EndTime = c.wide ? -3 : -1;
  f.DataLength = 987654;
  f.FilePointer = -42;
  f.EndEvNo = c.wide ? 0 : 2147483647;

  TempDir dir;
  // Trailing sample bytes must not disturb the header.
  const std::string bytes = DataHeaderBytes(f) + std::string(10, '\x7F');
  // Guards the rest of the test: if the writer's header had another size, the field checks would
  // compare against a wrong layout.
  ASSERT_EQ(bytes.size(), static_cast<std::size_t>(c.headerSize) + 10);
  const std::string path = dir.Write("t.000", bytes);

  MessageRecorder messages;
  BinaryFile file(path);
  file.Seek(77);  // Load reads at absolute offsets, not from the position
  clsDataHeader h;
  h.Load(file, messages);

  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(h.Title, Padded(f.Title, 112));
  EXPECT_EQ(h.RawZero, f.RawZero);
  EXPECT_EQ(h.RawFull, f.RawFull);
  EXPECT_EQ(h.EngZero, f.EngZero);
  EXPECT_EQ(h.EngFull, f.EngFull);
  EXPECT_EQ(h.ID, "ID-12345");
  EXPECT_EQ(h.FileType, -2);
  EXPECT_EQ(h.Version, c.version);
  EXPECT_EQ(h.StartEvNo, c.wide ? "123456789012" : "-5");
  EXPECT_EQ(h.LogName, f.LogName);
  EXPECT_EQ(h.Mode, -123456789);
  EXPECT_EQ(h.Area, 7);
  EXPECT_EQ(h.Priv, -8);
  EXPECT_EQ(h.HistoryType, 4);
  EXPECT_EQ(h.SamplePeriodRaw, 5000);
  EXPECT_EQ(h.SamplePeriod, c.version < 2 ? 5000.0 : 5.0);
  EXPECT_EQ(h.sEngUnits, Padded("degC", 8));
  EXPECT_EQ(h.Format, 0x0302);
  if (c.wide) {
    EXPECT_EQ(h.StartTime.Raw, TimeValue::FromTicks(127490112000000000LL));
    EXPECT_EQ(h.EndTime.Raw, TimeValue::FromTicks(-3));
  } else {
    EXPECT_EQ(h.StartTime.Raw, TimeValue::FromSeconds(1104537600));
    EXPECT_EQ(h.EndTime.Raw, TimeValue::FromSeconds(-1));
  }
  EXPECT_EQ(h.DataLength, 987654);
  EXPECT_EQ(h.FilePointer, -42);
  // Wide event numbers are written with at least five digits, narrow ones without leading zeros.
  EXPECT_EQ(h.EndEvNo, c.wide ? "00000" : "2147483647");
  // FileSize counts the whole file, including the ten bytes after the header.
  EXPECT_EQ(h.FileSize, c.headerSize + 10);
  EXPECT_EQ(h.HeaderSize, c.headerSize);
}

INSTANTIATE_TEST_SUITE_P(
    AllVersions, DataHeaderLayouts,
    ::testing::Values(LayoutCase{0, 224, 32, false}, LayoutCase{1, 224, 32, false},
                      LayoutCase{2, 224, 32, false}, LayoutCase{3, 224, 32, false},
                      LayoutCase{4, 288, 64, true}, LayoutCase{5, 272, 80, false},
                      LayoutCase{6, 304, 80, true}),
    [](const auto& info) { return "V" + std::to_string(info.param.version); });

// The stored period is divided by 1000 from version 2 on, so 1500 gives 1.5 seconds, while in
// version 1 a stored 5 is 5 seconds. The sign is kept in both cases.
TEST(DataHeader, SamplePeriodIsSecondsForVersions0And1AndMillisecondsLater) {
  struct Case {
    int16_t version;
    int32_t raw;
    double seconds;
  } cases[] = {{0, 5, 5.0},    {1, 5, 5.0},    {2, 5000, 5.0}, {3, 1, 0.001},  {4, 5000, 5.0},
               {5, 1500, 1.5}, {6, 250, 0.25}, {1, -7, -7.0},  {6, -1, -0.001}};
  TempDir dir;
  for (const Case& c : cases) {
    DataHeaderFields f;
    f.Version = c.version;
    f.SamplePeriodRaw = c.raw;
    const clsDataHeader h = LoadFrom(dir.Write("p.000", DataHeaderBytes(f)));
    EXPECT_EQ(h.SamplePeriod, c.seconds) << "version " << c.version << " raw " << c.raw;
  }
}

// The period and the units are placed by hand here, apart from the writer,
// to pin the packing of HistoryType, period and units.
TEST(DataHeader, PeriodDirectlyFollowsHistoryType) {
  // Offsets of the three fields. HistoryType takes 2 bytes and the period 4, with no padding
  // between them: 184 + 2 = 186 and 186 + 4 = 190.
  struct Case {
    int16_t version;
    int historyType, period, units;
  } cases[] = {{2, 184, 186, 190}, {4, 232, 234, 238}, {5, 232, 234, 238}, {6, 248, 250, 254}};
  TempDir dir;
  for (const Case& c : cases) {
    // 304 bytes is the largest header, version 6, so the buffer is long enough for each layout in
    // the table.
    std::string bytes(304, '\0');
    bytes[138] = static_cast<char>(c.version);
    bytes[c.historyType] = '\xFF';
    bytes[c.historyType + 1] = '\xFF';
    // 0x2710 is 10000, low byte first. The explicit length is needed because the literal contains
    // zero bytes.
    bytes.replace(c.period, 4, "\x10\x27\x00\x00", 4);  // 10000
    bytes.replace(c.units, 8, "kPa_abcd");
    const clsDataHeader h = LoadFrom(dir.Write("b.000", bytes));
    EXPECT_EQ(h.HistoryType, -1) << c.version;
    EXPECT_EQ(h.SamplePeriodRaw, 10000) << c.version;
    EXPECT_EQ(h.sEngUnits, "kPa_abcd") << c.version;
  }
}

// In wide layouts the sign stands before the zero padding, so -12 becomes -00012. INT64_MIN is
// included because it has no positive counterpart, which breaks code that negates the number
// before printing it.
TEST(DataHeader, EventNumberTexts) {
  struct Case {
    int16_t version;
    int64_t stored;
    const char* text;
  } cases[] = {
      {4, 123456789012LL, "123456789012"},
      {6, 0, "00000"},
      {6, -12, "-00012"},
      {4, INT64_MIN, "-9223372036854775808"},
      {5, -5, "-5"},
      {0, 0, "0"},
      {3, INT32_MIN, "-2147483648"},
      // A narrow layout keeps only the low 32 bits of the stored number.
      {5, 0x100000007LL, "7"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    DataHeaderFields f;
    f.Version = c.version;
    f.StartEvNo = c.stored;
    f.EndEvNo = c.stored;
    const clsDataHeader h = LoadFrom(dir.Write("e.000", DataHeaderBytes(f)));
    EXPECT_EQ(h.StartEvNo, c.text) << c.version << " " << c.stored;
    EXPECT_EQ(h.EndEvNo, c.text) << c.version << " " << c.stored;
  }
}

TEST(DataHeader, UnknownVersionIsReportedOnceAndLeavesTheHeaderNew) {
  // 7 is the first number above the known versions, -1 a negative one and 32767 the largest that
  // the 16-bit field can hold.
  for (int16_t probe : {int16_t{7}, int16_t{-1}, int16_t{32767}}) {
    // A full version-6 header with only the version word changed: nothing
    // of it may be taken over.
    DataHeaderFields f;
    f.Version = 6;
    f.Title = "Not a trend";
    f.HistoryType = 4;
    f.StartTime = 99;
    std::string bytes = DataHeaderBytes(f) + std::string(100, 'x');
    // Splits the probe into its two bytes, low byte first: -1 becomes FF FF and 32767 becomes FF
    // 7F.
    bytes[138] = static_cast<char>(probe & 0xFF);
    bytes[139] = static_cast<char>((probe >> 8) & 0xFF);

    TempDir dir;
    MessageRecorder messages;
    const clsDataHeader h = LoadFrom(dir.Write("log.000", bytes), messages);

    ASSERT_EQ(messages.shown.size(), 1u) << probe;
    EXPECT_EQ(messages.shown[0].text,
              "This is not a valid trend file. It may be a log file or an unsupported format.\r\n"
              "Version = " +
                  std::to_string(probe));
    EXPECT_EQ(messages.shown[0].buttons, MsgButtons::Ok);
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Error);
    // The size is kept although the header was refused: 304 header bytes and 100 more make 404.
    EXPECT_EQ(h.FileSize, static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(h.HeaderSize, 0);
    EXPECT_EQ(h.Version, 0);
    EXPECT_EQ(h.HistoryType, 0);
    EXPECT_EQ(h.Title, "");
    // A time that was never read is empty, which differs from a stored zero.
    EXPECT_TRUE(h.StartTime.Raw.IsEmpty());
    EXPECT_TRUE(h.EndTime.Raw.IsEmpty());
  }
}

TEST(DataHeader, ShortFileReadsMissingBytesAsZero) {
  DataHeaderFields f;
  f.Version = 5;
  f.Title = "cut short";
  f.DataLength = 77;   // at 258, beyond the cut
  f.StartTime = 1000;  // at 250, beyond the cut
  const std::string full = DataHeaderBytes(f);
  struct Case {
    std::size_t length;
    int32_t headerSize;
  } cases[] = {
      {200, 272},
      {0, 224},
      {138, 224},  // the probe lies beyond the end: version 0
      {139, 272},  // only the probe's low byte (5) is there
  };
  TempDir dir;
  for (const Case& c : cases) {
    MessageRecorder messages;
    const clsDataHeader h = LoadFrom(dir.Write("s.000", full.substr(0, c.length)), messages);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(h.FileSize, static_cast<int32_t>(c.length));
    EXPECT_EQ(h.HeaderSize, c.headerSize);
    EXPECT_EQ(h.DataLength, 0);
    // A missing time counts as a stored zero, that is the first second of 1970, and not as an
    // empty time.
    EXPECT_EQ(h.StartTime.Raw, TimeValue::FromSeconds(0));
    // The width does not shrink with the file: even an empty file gives a title of 112 zero bytes.
    EXPECT_EQ(h.Title.size(), 112u);
    EXPECT_EQ(h.Title.substr(0, 9), c.length >= 9 ? "cut short" : std::string(9, '\0'));
  }
}

TEST(DataHeader, HeaderOnlyFileHasNoRoomForSamples) {
  DataHeaderFields f;
  f.Version = 2;
  TempDir dir;
  const clsDataHeader h = LoadFrom(dir.Write("h.000", DataHeaderBytes(f)));
  EXPECT_EQ(h.FileSize, 224);
  // Equal sizes leave zero bytes for samples.
  EXPECT_EQ(h.HeaderSize, 224);
}

TEST(DataHeader, ReadErrorReachesTheCaller) {
  DataHeaderFields f;
  TempDir dir;
  BinaryFile file(dir.Write("r.000", DataHeaderBytes(f)));
  clsDataHeader h;
  // Offset 200 lies after the version word at 138 and inside the 272 bytes of the default header,
  // so it is reached by the second read.
  FileFaults::failReadAtOffset = 200;  // the probe succeeds, the header read fails
  MessageRecorder messages;
  ExpectError(57, [&] { h.Load(file, messages); });
  FileFaults::Reset();
  EXPECT_EQ(h.FileSize, 272);  // taken before anything was read
}

// FileSize is 32 bits: a file longer than that must not load with a wrapped
// size (which would give a wrong sample count).
TEST(DataHeader, FileBeyond32BitsRaisesOverflow) {
  TempDir dir;
  const std::string path = dir.Write("big.000", DataHeaderBytes(DataHeaderFields{}));
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  // 2 to the power 31 is one more than the largest 32-bit size. Growing the file keeps the valid
  // header at its start, so the length is the one thing that can make Load fail.
  const bool grown = ::ftruncate(fd, off_t{1} << 31) == 0;  // sparse: no space used
  ::close(fd);
  if (!grown) GTEST_SKIP() << "the temporary folder cannot hold a sparse 2 GiB file";
  ExpectError(6, [&] { LoadFrom(path); });
}

}  // namespace
