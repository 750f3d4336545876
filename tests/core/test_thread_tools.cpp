#include <gtest/gtest.h>
#include <sched.h>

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

}  // namespace
