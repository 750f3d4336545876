/*
 * Runs the catalog command on small trend files in a temporary folder and checks what it prints
 * and its exit status. The CSV and JSON listings are compared as whole strings, so column order,
 * row order and spacing all count. Each test builds its own folder, so neither depends on the
 * other.
 */
#include <gtest/gtest.h>

#include <string>

#include "CliFixtures.h"
#include "CliRun.h"
#include "TrendWriter.h"

namespace {

TEST(CliCatalog, CsvAndJsonOfAFolder) {
  trendwriter::TempDir dir;
  // The history announces two data files but only 000 is written, hence files 1 and missing 1 in
  // its row.
  dir.Write("TANK1.HST", clitest::HistoryBytes(5, 2));
  dir.Write("TANK1.000", clitest::TankDataBytes({1, 2, 3}));
  // With no LONE.HST beside it, this data file gets its own row; TANK1.000 is counted under
  // TANK1.HST.
  const std::string lone = dir.Write("LONE.000", clitest::TankDataBytes({4}));

  const CliResult csv = RunCli({"catalog", dir.Path()});
  EXPECT_EQ(csv.status, 0) << csv.err;
  // Three samples 1000 ms apart span two seconds, so TANK1's last time is 00:00:02.
  EXPECT_EQ(csv.out, "path,title,units,kind,period_ms,first,last,samples,files,missing,problem\n" +
                         lone +
                         ",Tank 1 Level,%,periodic2,1000,2005-01-01T00:00:00.000Z,"
                         "2005-01-01T00:00:00.000Z,1,1,0,\n" +
                         dir.PathOf("TANK1.HST") +
                         ",Tank 1 Level,%,periodic2,1000,2005-01-01T00:00:00.000Z,"
                         "2005-01-01T00:00:02.000Z,3,1,1,\n");

  const CliResult json = RunCli({"catalog", lone, "--format", "json"});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out, "[\n  {\"path\": \"" + lone +
                          "\", \"title\": \"Tank 1 Level\", \"units\": \"%\", \"kind\": "
                          "\"periodic2\", \"period_ms\": 1000, \"first\": "
                          "\"2005-01-01T00:00:00.000Z\", \"last\": \"2005-01-01T00:00:00.000Z\", "
                          "\"samples\": 1, \"files\": 1, \"missing\": 0, \"problem\": \"\"}\n]\n");
  // Only the output is checked here, not the exit status.
  EXPECT_EQ(RunCli({"catalog", dir.PathOf("none"), "--format", "json"}).out, "[]\n");
}

TEST(CliCatalog, AbsentPathsAndWrongUsage) {
  trendwriter::TempDir dir;
  const std::string lone = dir.Write("LONE.000", clitest::TankDataBytes({4}));
  const CliResult absent = RunCli({"catalog", dir.PathOf("GONE.HST"), lone});
  EXPECT_EQ(absent.status, 1);
  EXPECT_NE(absent.err.find(dir.PathOf("GONE.HST")), std::string::npos) << absent.err;
  EXPECT_NE(absent.out.find(lone + ","), std::string::npos) << "the others are still listed";
  // Wrong usage exits 2, unlike the 1 for an absent path.
  EXPECT_EQ(RunCli({"catalog"}).status, 2);
  EXPECT_EQ(RunCli({"catalog", lone, "--format", "xml"}).status, 2);
}

}  // namespace
