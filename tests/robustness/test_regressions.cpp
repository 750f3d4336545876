// Replays the inputs that fuzzing once found faults with, through the same
// checks as the fuzz targets: regressions/datafile, regressions/history and
// regressions/trend beside this file, one input per file.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TrendHarness.h"

namespace {

namespace fs = std::filesystem;

const fs::path kRegressions = fs::path(__FILE__).parent_path() / "regressions";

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
  for (const std::string target : {"datafile", "history", "trend"}) {
    for (const fs::path& input : InputsOf(target)) {
      SCOPED_TRACE(input.string());
      std::string bytes;
      ASSERT_TRUE(trendwriter::ReadFileBytes(input.string(), bytes));
      const trendfuzz::RunResult r = target == "datafile" ? trendfuzz::CheckDataInput(dir, bytes)
                                     : target == "history"
                                         ? trendfuzz::CheckHistoryInput(dir, bytes)
                                         : trendfuzz::CheckTrendInput(dir, bytes);
      EXPECT_TRUE(r.Clean()) << r.Describe();
      ++replayed;
    }
  }
  if (replayed == 0) GTEST_SKIP() << "no regression inputs in " << kRegressions;
}

}  // namespace
