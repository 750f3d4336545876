/*
 * Holds the numeric output of SampleDecoder against the text lines that ListSamples produces for
 * the same file. Trends builds headers and record bytes in memory; the main test writes each one
 * to disk, lists it twice, decodes it in blocks and then takes every line apart to compare time,
 * status, raw value and scaled value. The listing is thus the reference, and a change to its line
 * format also affects the parsing here. Two further tests need no file: they set header fields
 * directly to reach refused headers and times beyond 64 bits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "BinaryFile.h"
#include "DateTimeTools.h"
#include "DoubleText.h"
#include "EngineFakes.h"
#include "ListSamples.h"
#include "SampleDecoder.h"
#include "SampleText.h"
#include "StringTools.h"
#include "TestSupport.h"
#include "TrendFileOpening.h"
#include "TrendWriter.h"

namespace {

using enginefakes::MessageRecorder;
using enginefakes::RecordingList;
using enginefakes::TestProgress;
using trendwriter::DataHeaderFields;
using trendwriter::DoubleFromBits;

constexpr int32_t kCount = 40;          // samples written, the last one a part-record
// Reached in two ways: FilePointer is set to this number, and EndEvNo - StartEvNo gives the same
// 33.
constexpr int32_t kLimit = 33;          // samples above it are uninitialized
constexpr int32_t kStart = 1104660000;  // 2005-01-02 10:00:00

struct Trend {
  std::string name;
  DataHeaderFields fields;
  std::string samples;
  bool unitsMark = false;  // the units text holds a mark
};

// One trend of every version and history type, with NA and GATED values,
// values at the ends of their type, event times before 1970 and across a
// day, and a part-record of more than half a record at the end.
std::vector<Trend> Trends() {
  std::vector<Trend> trends;
  for (int16_t version = 0; version <= 6; ++version) {
    const bool wide = IsWideLayout(version);
    for (int16_t history : {kPeriodicHistory, kEventHistory}) {
      DataHeaderFields f;
      f.Version = version;
      f.HistoryType = history;
      f.EngZero = version == 2 ? 0 : -50;  // version 2: unscaled
      f.EngFull = version == 2 ? 32000 : 150;
      f.sEngUnits = "m\t3";
      f.SamplePeriodRaw = version < 2 ? 3 : 1250;  // seconds before version 2
      // The wide layouts count ticks from 1601 instead of seconds from 1970. The added 9,995,000
      // ticks are 0.9995 s, so the start lies half a millisecond before a full second.
      f.StartTime = wide ? (kStart + kSeconds1601To1970) * kTicksPerSecond + 9'995'000 : kStart;
      f.FilePointer = kLimit;
      f.StartEvNo = 100;
      f.EndEvNo = 100 + kLimit;
      std::string bytes;
      std::vector<int16_t> s2;
      std::vector<double> s8;
      std::vector<EventSample12> e12;
      std::vector<EventSample16> e16;
      for (int32_t i = 0; i < kCount; ++i) {
        // Spreads the samples over the whole 16-bit range: i = 5 gives 39595 - 32768 = 6827. The
        // lowest value, -32768, comes up only at i = 0.
        const int32_t v = (i * 7919) % 65536 - 32768;
        const int16_t marks[] = {int16_t{kNaValue}, int16_t{kGatedValue}, -32768, 32767, 0};
        const int16_t value16 = i < 5 ? marks[i] : static_cast<int16_t>(v);
        const double marks8[] = {DoubleFromBits(trendwriter::kNaBits),
                                 DoubleFromBits(trendwriter::kGatedBits), -0.0, 1e300,
                                 DoubleFromBits(0x7FF8000000000001ULL)};
        const double value8 = i < 5 ? marks8[i] : v / 64.0;
        // Multiplying by 65537 stretches v to nearly the full 32-bit range. It would overflow for
        // v = -32768, but that is i = 0, where the mark is taken instead.
        const int32_t value32 = i < 5 ? int32_t{marks[i]} : v * 65537;
        // A step of 12 hours and 1 second moves the date on about every second event; sample 6
        // alone goes back to a day before 1970.
        const int32_t seconds = i == 5 ? -86400 : kStart + i * 43'201;
        const int64_t ticks =
            i == 5 ? 3
                   : (kStart + kSeconds1601To1970) * kTicksPerSecond + int64_t{i} * 3'600'004'999;
        s2.push_back(value16);
        s8.push_back(value8);
        // The third field also goes outside 0 to 999: i = 0 gives -500, and i = 6 gives 2262 - 500
        // = 1762.
        e12.push_back({value32, seconds, (i * 377) % 2500 - 500});
        e16.push_back({value8, ticks});
      }
      if (history == kEventHistory) {
        bytes = wide ? trendwriter::Events16Bytes(e16) : trendwriter::Events12Bytes(e12);
      } else {
        bytes = wide ? trendwriter::Samples8Bytes(s8) : trendwriter::Samples2Bytes(s2);
      }
      // size / kCount is the record size, and a third of it, rounded down, is cut off: 8-byte
      // records keep 6 bytes of the last one, 12-byte records 8 and 16-byte records 11. For 2-byte
      // records the third is 0, so the last one stays whole.
      bytes.resize(bytes.size() - bytes.size() / kCount / 3);  // the last record cut short
      trends.push_back(
          {"version " + std::to_string(version) + " history " + std::to_string(history), f, bytes});
    }
  }
  {  // units holding a mark: every scaled sample's line reads as NA
    DataHeaderFields f;
    f.Version = 5;
    f.sEngUnits = "<na>";
    f.StartTime = kStart;
    f.FilePointer = kLimit;
    trends.push_back(
        {"units with a mark", f, trendwriter::Samples2Bytes({1, kGatedValue, 3}), true});
  }
  return trends;
}

std::string TimeText(int64_t ticks) { return FormatTimeText(TimeValue::FromTicks(ticks), -1, -1); }

// The suffix is tested first because an uninitialized line can hold a mark as well, and the suffix
// wins. Otherwise the first mark in the line decides, and a mark other than NA or GATED also
// counts as uninitialized.
SampleStatus StatusOfLine(const std::string& line) {
  if (line.ends_with(kUninitializedSuffix)) return SampleStatus::Uninitialized;
  const std::string_view mark = FirstMark(line);
  if (mark == kMarkNA) return SampleStatus::NA;
  if (mark == kMarkGated) return SampleStatus::Gated;
  return mark.empty() ? SampleStatus::Ok : SampleStatus::Uninitialized;
}

class SampleDecoderTest : public ::testing::Test {
 protected:
  trendwriter::TempDir dir_;
  RecordingList list_;
  TestProgress bar_;
  MessageRecorder messages_;
};

// The decoder's numbers against the sample lines the listing shows, sample
// by sample, on every record kind, decoded in blocks of a few records.
TEST_F(SampleDecoderTest, AgreesWithTheSampleLines) {
  for (const Trend& trend : Trends()) {
    SCOPED_TRACE(trend.name);
    const std::string path =
        dir_.Write("trend.001", trendwriter::DataHeaderBytes(trend.fields) + trend.samples);
    BinaryFile file(path);
    const std::shared_ptr<clsDataFile> loaded = LoadTrendFile(path, file, messages_).data;
    const clsDataHeader& header = *loaded->header();

    int32_t start = 1;
    ListSamples(loaded, list_, start, file, false, bar_.window, messages_);
    // Copied because the second listing fills the same list_ again, this time with the valid
    // samples only.
    const std::vector<std::string> lines = list_.lines;
    ListSamples(loaded, list_, start, file, true, bar_.window, messages_);
    const std::vector<std::string> kept = list_.lines;

    const SampleDecoder decoder(header);
    EXPECT_EQ(decoder.Kind(), RecordKindOf(header));
    const int64_t count = decoder.SampleCount(file.Length());
    // Must stop the test on a mismatch, since the loops below index lines and the decoded arrays
    // with the same count.
    ASSERT_EQ(count, static_cast<int64_t>(lines.size()));
    std::vector<std::byte> records(static_cast<std::size_t>(count * decoder.RecordSize()));
    file.ReadAt(decoder.RecordPosition(1), records.data(), records.size());
    std::vector<int64_t> ticks(count);
    std::vector<double> raw(count), value(count);
    std::vector<SampleStatus> status(count);
    // 40 samples make five blocks of 7 and a last one of 5. Sample numbers start at 1, so the
    // block at offset 7 is decoded as starting from sample 8; a wrong number would shift its
    // periodic times and the uninitialized limit.
    for (int64_t at = 0; at < count; at += 7) {
      const int64_t n = std::min<int64_t>(7, count - at);
      decoder.Decode(records.data() + at * decoder.RecordSize(), at + 1, n, &ticks[at], &raw[at],
                     &value[at], &status[at]);
    }

    std::vector<std::string> expectKept;
    for (int64_t i = 0; i < count; ++i) {
      SCOPED_TRACE("sample " + std::to_string(i + 1));
      const std::string& line = lines[i];
      std::string time = TimeText(ticks[i]);
      std::string expectStart = IntegerText(i + 1) + ". ";
      if (IsEventKind(decoder.Kind())) {
        std::string rawTime;
        AppendRawTimeText(rawTime, ticks[i]);
        expectStart += rawTime + " [" + time + "]\t";
      } else {
        expectStart += time + "\t";
      }
      ASSERT_TRUE(line.starts_with(expectStart)) << line;
      std::string valueText = line.substr(expectStart.size());
      // The suffix is removed so that the stored value of an uninitialized sample is compared too.
      if (valueText.ends_with(kUninitializedSuffix)) {
        valueText.resize(valueText.size() - kUninitializedSuffix.size());
      }
      // The status is the line's, except that a mark in the units marks the
      // line and not the value: then the stored value alone decides.
      const SampleStatus lineStatus = StatusOfLine(line);
      if (trend.unitsMark) {
        EXPECT_EQ(lineStatus, i == 1 ? SampleStatus::Gated : SampleStatus::NA) << line;
        EXPECT_EQ(status[i], StoredStatus(static_cast<int32_t>(raw[i]))) << line;
      } else {
        EXPECT_EQ(status[i], lineStatus) << line;
      }
      const bool integer =
          decoder.Kind() == RecordKind::Periodic2 || decoder.Kind() == RecordKind::Event12;
      // Integer records show the stored number first, either alone or followed by the scaled value
      // in brackets.
      if (integer) {
        EXPECT_TRUE(valueText.starts_with(IntegerText(static_cast<int64_t>(raw[i])) + " [") ||
                    valueText == IntegerText(static_cast<int64_t>(raw[i])))
            << valueText;
      }
      const bool marked = valueText.starts_with("<") || valueText.find(" [<") != std::string::npos;
      // Checks one direction only: a marked line must have a NaN value. Without a mark both sides
      // are false, so a NaN passes here and is left to the text comparison below.
      EXPECT_EQ(std::isnan(value[i]) && marked, marked) << "NA and GATED have no value";
      if (!marked) {
        // The value the line shows, scaled or as stored, to its 15 digits.
        const std::size_t open = valueText.find(" [");
        // Takes the number out of the brackets, up to the units or the closing bracket: in "12
        // [3.5 mm]" open is 2, the text starts at 4 and the space at 7 ends it, which leaves
        // "3.5". Without brackets it is the text up to the first space.
        const std::string shown =
            integer && open != std::string::npos
                ? valueText.substr(open + 2, valueText.find_first_of(" ]", open + 2) - open - 2)
                : valueText.substr(0, valueText.find(' '));
        EXPECT_EQ(DoubleText(value[i]), shown) << valueText;
      }
      if (lineStatus == SampleStatus::Ok) expectKept.push_back(line);
    }
    // The trend with a mark in its units gets here, as none of its three lines reads valid; the
    // listing then shows this single notice.
    if (expectKept.empty()) expectKept.push_back("No valid samples to display");
    EXPECT_EQ(kept, expectKept) << "the export keeps exactly the lines that read valid";
  }
}

// What the decoder refuses, with the listing's error numbers.
TEST(SampleDecoder, RefusesHeadersTheListingCannotList) {
  struct Case {
    const char* what;
    int32_t version, historyType;
    double period;
    const char* startEvNo;
    int number;
  };
  // Each case breaks one thing and the constructor alone must raise the error. A period of 3e6
  // seconds is 3,000,000,000 ms, above the 32-bit limit of 2,147,483,647, and 1e400 exceeds the
  // largest double of about 1.8e308.
  const Case cases[] = {
      {"unknown version", 7, 0, 1, "0", kErrOverflow},
      {"negative version", -1, 4, 1, "0", kErrOverflow},
      {"unknown history type", 5, 1, 1, "0", kErrInvalidCall},
      {"period beyond 32-bit milliseconds", 5, 0, 3e6, "0", kErrOverflow},
      {"event number not a number", 6, 4, 1, "12x", kErrInvalidCall},
      {"event number beyond a double", 3, 4, 1, "1e400", kErrOverflow},
  };
  for (const Case& c : cases) {
    clsDataHeader header;
    header.Version = c.version;
    header.HistoryType = c.historyType;
    header.SamplePeriod = c.period;
    header.StartEvNo = c.startEvNo;
    header.EndEvNo = "5";
    testsupport::ExpectError(
        c.number, [&] { SampleDecoder decoder(header); }, c.what);
  }
}

TEST(SampleDecoder, PeriodicTimesThatLeave64BitsRaise) {
  clsDataHeader header;
  header.Version = 6;
  header.HistoryType = kPeriodicHistory;
  header.SamplePeriod = 2e6;  // 2,000,000 s
  // The start lies exactly one period below the largest 64-bit number: sample 2 lands on INT64_MAX
  // itself and still fits, sample 3 is the first to overflow. The period of 2,000,000,000 ms stays
  // within 32 bits, so the constructor accepts it.
  header.StartTime.Raw = TimeValue::FromTicks(INT64_MAX - 20'000'000'000'000);
  const SampleDecoder decoder(header);
  const double records[3] = {1, 2, 3};
  int64_t ticks[3];
  const auto* bytes = reinterpret_cast<const std::byte*>(records);
  decoder.Decode(bytes, 1, 2, ticks, nullptr, nullptr, nullptr);
  EXPECT_EQ(ticks[1] - ticks[0], 20'000'000'000'000);
  testsupport::ExpectError(kErrOverflow,
                           [&] { decoder.Decode(bytes, 1, 3, ticks, nullptr, nullptr, nullptr); });
  // Without the times nothing overflows.
  double value[3];
  // A null output pointer skips that result, so the same three samples that failed above decode
  // when no times are asked for.
  decoder.Decode(bytes, 1, 3, nullptr, nullptr, value, nullptr);
  EXPECT_EQ(value[2], 3);
}

}  // namespace
