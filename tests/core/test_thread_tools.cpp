#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "ThreadTools.h"

namespace {

cpu_set_t CoresOfThisThread() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  EXPECT_EQ(::sched_getaffinity(0, sizeof cpus, &cpus), 0);
  return cpus;
}

int FirstCoreOf(const cpu_set_t& cpus) {
  for (int c = 0; c < CPU_SETSIZE; ++c) {
    if (CPU_ISSET(c, &cpus)) return c;
  }
  return -1;
}

// A thread kept off a core may run on every other core it could run on; with
// no other core (or a core it could not run on) it is left as it was.
TEST(ThreadTools, KeepOffCoreLeavesTheOtherCoresAndNeedsOne) {
  const cpu_set_t all = CoresOfThisThread();
  const int first = FirstCoreOf(all);
  ASSERT_GE(first, 0);
  if (CPU_COUNT(&all) >= 2) {
    EXPECT_TRUE(KeepOffCore(first));
    cpu_set_t want = all;
    CPU_CLR(first, &want);
    cpu_set_t got = CoresOfThisThread();
    EXPECT_TRUE(CPU_EQUAL(&got, &want));
    EXPECT_FALSE(KeepOffCore(first));  // no longer one of its cores
    ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
  }
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_FALSE(KeepOffCore(first));
  EXPECT_FALSE(KeepOffCore(-1));
  cpu_set_t got = CoresOfThisThread();
  EXPECT_TRUE(CPU_EQUAL(&got, &one));
  EXPECT_EQ(CurrentCore(), first);
  ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
}

// The same asked for by the thread that started another: the new thread then
// runs on the starter's other cores.
TEST(ThreadTools, KeepOffCoreOfAThreadStartedLeavesItTheStartersOtherCores) {
  const cpu_set_t all = CoresOfThisThread();
  const int first = FirstCoreOf(all);
  ASSERT_GE(first, 0);
  std::atomic<bool> go{false};
  cpu_set_t seen;
  std::thread helper([&] {
    while (!go) std::this_thread::yield();
    seen = CoresOfThisThread();
  });
  const bool kept = KeepOffCore(helper, first);
  EXPECT_FALSE(KeepOffCore(helper, -1));
  go = true;
  helper.join();
  cpu_set_t want = all;
  if (CPU_COUNT(&all) >= 2) CPU_CLR(first, &want);
  EXPECT_EQ(kept, CPU_COUNT(&all) >= 2);
  EXPECT_TRUE(CPU_EQUAL(&seen, &want));
}

// A team's runs each give every task index its one call, no more than the
// team has threads; an error of any task, on the calling thread or another,
// is passed on once every task of the run is done, and the team runs on
// after it; a run asked for from within a task still runs.
TEST(ThreadTools, ATeamRunsEachTaskOnceAndPassesOnTheFirstError) {
  ThreadTeam team(4);
  for (int run = 0; run < 200; ++run) {
    const int32_t count = 1 + run % 6;  // 5 and 6 are held to the team's 4
    std::vector<std::atomic<int>> calls(6);
    team.Run(count, [&](int32_t i) { ++calls[static_cast<std::size_t>(i)]; });
    for (int32_t i = 0; i < 6; ++i)
      EXPECT_EQ(calls[static_cast<std::size_t>(i)], i < std::min(count, 4) ? 1 : 0) << run;
  }
  for (const int32_t failing : {0, 2}) {
    std::atomic<int> done{0};
    EXPECT_THROW(team.Run(4,
                          [&](int32_t i) {
                            if (i == failing) throw std::runtime_error("task");
                            ++done;
                          }),
                 std::runtime_error);
    EXPECT_EQ(done, 3) << failing;
  }
  std::atomic<int> inner{0};
  team.Run(3, [&](int32_t) { team.Run(2, [&](int32_t) { ++inner; }); });
  EXPECT_EQ(inner, 6);
}

}  // namespace
