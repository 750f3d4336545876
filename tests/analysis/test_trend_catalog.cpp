/*
 * Checks how trend files are summed up as catalog rows and how folders are searched for them.
 * Helpers build the bytes of periodic, event and history files, and the fixture's temporary folder
 * holds them while the catalog reads them back. The tests compare whole CSV rows, the list of
 * paths found in folders, and the JSON form of an entry filled in by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DateTimeTools.h"
#include "RecordKind.h"
#include "TrendCatalog.h"
#include "TrendWriter.h"

namespace {

using trendwriter::DataHeaderFields;

constexpr int64_t kSeconds2005 = 1104537600;  // 2005-01-01 00:00:00 GMT
// The same instant in 100 ns ticks since 1601, as version 6 headers and 16-byte events store it.
constexpr int64_t kTicks2005 = kTicks1601To1970 + kSeconds2005 * kTicksPerSecond;

DataHeaderFields Periodic(int16_t version, int64_t startSecond, int32_t filePointer) {
  DataHeaderFields f;
  // The explicit length 17 keeps the NUL and the text after it in the title. The rows expect "Tank
  // 1 Level": the tab becomes a space and the title ends at the NUL.
  f.Title = std::string("Tank 1\tLevel\0junk", 17);
  f.sEngUnits = "%";
  f.Version = version;
  f.SamplePeriodRaw = 1000;
  f.StartTime = version == 6 ? kTicks1601To1970 + startSecond * kTicksPerSecond : startSecond;
  f.FilePointer = filePointer;
  return f;
}

// `records` may exceed `filePointer`; the surplus is in the file but does not count as written, as
// with 7 records and a pointer of 5.
std::string PeriodicFile(int16_t version, int64_t startSecond, int32_t filePointer, int records) {
  const DataHeaderFields f = Periodic(version, startSecond, filePointer);
  return trendwriter::DataHeaderBytes(f) +
         (version == 6 ? trendwriter::Samples8Bytes(std::vector<double>(records, 1.5))
                       : trendwriter::Samples2Bytes(std::vector<int16_t>(records, 7)));
}

// 16-byte events at the given seconds after 2005-01-01; the event numbers
// count `held` of them as written.
std::string EventFile(const std::vector<int64_t>& seconds, int held) {
  DataHeaderFields f;
  f.Title = "Pump";
  f.sEngUnits = "on/off";
  f.Version = 6;
  f.HistoryType = 4;
  f.StartEvNo = 10;
  // The end number is exclusive: 10 to 14 holds four events.
  f.EndEvNo = 10 + held;
  std::vector<EventSample16> records;
  for (int64_t s : seconds) records.push_back({1.0, kTicks2005 + s * kTicksPerSecond});
  return trendwriter::DataHeaderBytes(f) + trendwriter::Events16Bytes(records);
}

// The master title differs from the data files' title, so a row shows which was used: the expected
// rows carry the data file's.
std::string History(int16_t nFiles) {
  trendwriter::MasterFields master;
  master.Title = "TANK";
  master.nFiles = nFiles;
  std::vector<trendwriter::FileHeaderFields> headers(static_cast<std::size_t>(nFiles));
  return trendwriter::HistoryFileBytes(master, headers);
}

class TrendCatalogTest : public ::testing::Test {
 protected:
  trendwriter::TempDir dir;
};

TEST_F(TrendCatalogTest, RowsOfTrendsOfEveryShape) {
  // Two files of 1 s samples, 5 of 7 and 3 of 3 written, the second a minute on.
  dir.Write("GOOD.000", PeriodicFile(5, kSeconds2005, 5, 7));
  // Its samples fall at 60, 61 and 62 s, so the joined row ends at 00:01:02 and counts 5 + 3 = 8
  // samples.
  dir.Write("GOOD.001", PeriodicFile(5, kSeconds2005 + 60, 3, 3));
  dir.Write("GOOD.HST", History(2));
  // Three announced, one present.
  dir.Write("GAP.001", PeriodicFile(6, kSeconds2005, 2, 2));
  // Only index 1 exists, so the row has 1 file and 2 missing, and takes its title and times from
  // that file.
  dir.Write("GAP.HST", History(3));
  // A periodic and an event file.
  dir.Write("MIX.000", PeriodicFile(5, kSeconds2005, 1, 1));
  // The single event at 9 s gives the row its last time, while the period still comes from the
  // periodic file.
  dir.Write("MIX.001", EventFile({9}, 1));
  dir.Write("MIX.HST", History(2));
  // Events out of time order: the first and last in file order, the two
  // records beyond the event numbers left out.
  dir.Write("EVT.000", EventFile({30, 10, 50, 20, 5, 99}, 4));
  // An unknown version, an empty file, a header without samples.
  trendwriter::DataHeaderFields odd;
  odd.Version = 7;
  dir.Write("ODD.000", trendwriter::DataHeaderBytes(odd) + std::string(40, '\0'));
  // Zero bytes are not a problem to the catalog: the row reads as periodic2 with period 0 and no
  // times.
  dir.Write("EMPTY.000", "");
  dir.Write("BARE.000", PeriodicFile(5, kSeconds2005, 0, 0));
  trendwriter::DataHeaderFields typeTwo = Periodic(5, kSeconds2005, 1);
  // The title and units still appear for an unknown history type; the kind is none and the problem
  // column names the type.
  typeTwo.HistoryType = 2;
  dir.Write("TYPE2.000", trendwriter::DataHeaderBytes(typeTwo) + std::string(2, '\0'));
  dir.Write("NOFILES.HST", History(0));

  // Rows end in samples, files, missing and problem. EVT.000 runs from 30 s to 20 s because file
  // order decides, not the least and greatest time. The ODD.000 problem is quoted because it
  // contains a line break.
  const struct {
    const char* name;
    const char* row;  // after the path and its comma
  } cases[] = {
      {"GOOD.HST",
       "Tank 1 Level,%,periodic2,1000,2005-01-01T00:00:00.000Z,2005-01-01T00:01:02.000Z,8,2,0,\n"},
      {"GAP.HST",
       "Tank 1 Level,%,periodic8,1000,2005-01-01T00:00:00.000Z,2005-01-01T00:00:01.000Z,2,1,2,\n"},
      {"MIX.HST",
       "Tank 1 Level,%,mixed,1000,2005-01-01T00:00:00.000Z,2005-01-01T00:00:09.000Z,2,2,0,\n"},
      {"EVT.000",
       "Pump,on/off,event16,,2005-01-01T00:00:30.000Z,2005-01-01T00:00:20.000Z,4,1,0,\n"},
      {"ODD.000",
       ",,none,,,,0,1,0,\"This is not a valid trend file. It may be a log file or an unsupported "
       "format.\r\nVersion = 7\"\n"},
      {"EMPTY.000", ",,periodic2,0,,,0,1,0,\n"},
      {"BARE.000", "Tank 1 Level,%,periodic2,1000,,,0,1,0,\n"},
      {"TYPE2.000", "Tank 1 Level,%,none,,,,0,1,0,Unknown history type:2\n"},
      {"NOFILES.HST", ",,none,,,,0,0,0,Error #9 Subscript out of range\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.PathOf(c.name);
    EXPECT_EQ(CatalogCsvRow(ReadCatalogEntry(path)), path + "," + c.row);
  }
}

TEST_F(TrendCatalogTest, FoldersListHistoryFilesAndTheDataFilesOfNone) {
  dir.Write("B.HST", History(1));
  dir.Write("B.000", PeriodicFile(5, kSeconds2005, 1, 1));
  dir.Write("a.hst", History(1));
  dir.Write("A.000", PeriodicFile(5, kSeconds2005, 1, 1));  // belongs to a.hst
  dir.Write("LONE.003", PeriodicFile(5, kSeconds2005, 1, 1));
  dir.Write("notes.txt", "x");
  // A folder inside the first one: the search without subfolders must leave C.HST out, and the one
  // with them must add it.
  trendwriter::TempDir sub(dir.Path());
  sub.Write("C.HST", History(1));
  const std::string folder = dir.Path();
  std::vector<std::string> absent;
  // Paths come in byte order, capitals before small letters, so a.hst is last. A.000 is left out
  // although its history file's name differs in case.
  EXPECT_EQ(CatalogTrendPaths({folder, folder + "/nothing"}, false, &absent),
            (std::vector<std::string>{folder + "/B.HST", folder + "/LONE.003", folder + "/a.hst"}));
  EXPECT_EQ(absent, std::vector<std::string>{folder + "/nothing"});
  const std::vector<std::string> all = CatalogTrendPaths({folder}, true);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all.back(), sub.PathOf("C.HST"));
}

TEST_F(TrendCatalogTest, JsonHasTheCsvKeysAndNullsForAbsentValues) {
  CatalogEntry entry;
  entry.path = "T\xe4nk \"1\".000";  // not UTF-8: taken as Latin-1
  entry.kind = "event12";
  entry.files = 1;
  // Fields left unset differ by type: period and times become null, texts stay empty strings and
  // counts stay 0.
  EXPECT_EQ(CatalogJsonObject(entry),
            "{\"path\": \"T\\u00e4nk \\\"1\\\".000\", \"title\": \"\", \"units\": \"\", \"kind\": "
            "\"event12\", \"period_ms\": null, \"first\": null, \"last\": null, \"samples\": 0, "
            "\"files\": 1, \"missing\": 0, \"problem\": \"\"}");
}

}  // namespace
