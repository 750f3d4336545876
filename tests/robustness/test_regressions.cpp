// Replays the inputs that fuzzing once found faults with, through the same
// checks as the fuzz targets: regressions/datafile, regressions/history,
// regressions/trend, regressions/samples and regressions/chart beside this
// file, one input per file.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TrendHarness.h"
#include "TrendHarnessStages.h"

namespace {

namespace fs = std::filesystem;

const fs::path kRegressions = KORVANE_REGRESSIONS_DIR;

std::vector<fs::path> InputsOf(const std::string& target) {
  std::vector<fs::path> inputs;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(kRegressions / target, ec)) {
    if (entry.is_regular_file()) inputs.push_back(entry.path());
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

TEST(Regressions, EveryFoundInputNowPassesItsTarget) {
  trendwriter::TempDir dir;
  int replayed = 0;
  for (const std::string target : {"datafile", "history", "trend", "samples", "chart"}) {
    for (const fs::path& input : InputsOf(target)) {
      SCOPED_TRACE(input.string());
      std::string bytes;
      ASSERT_TRUE(trendwriter::ReadFileBytes(input.string(), bytes));
      const trendfuzz::RunResult r = target == "datafile" ? trendfuzz::CheckDataInput(dir, bytes)
                                     : target == "history"
                                         ? trendfuzz::CheckHistoryInput(dir, bytes)
                                     : target == "samples" ? trendfuzz::CheckSampleInput(dir, bytes)
                                     : target == "chart"   ? trendfuzz::CheckChartInput(bytes)
                                                           : trendfuzz::CheckTrendInput(dir, bytes);
      EXPECT_TRUE(r.Clean()) << r.Describe();
      ++replayed;
    }
  }
  // The folder holds inputs: none read means it was not found.
  EXPECT_GT(replayed, 0) << "no regression inputs in " << kRegressions;
}

}  // namespace
