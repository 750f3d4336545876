#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "MappingPool.h"

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kPage = 4096;

MappingPool::Limits LimitsOf(std::size_t keptBytes, std::chrono::milliseconds keptFor,
                             std::size_t keptBlocks = 64) {
  MappingPool::Limits limits;
  limits.keptBytes = keptBytes;
  limits.keptFor = keptFor;
  limits.keptBlocks = keptBlocks;
  return limits;
}

// Whether the pages are mapped in this process at all.
bool Mapped(const MappingPool::Block& block) {
  return ::msync(block.address, block.bytes, MS_ASYNC) == 0;
}

bool Zeros(const MappingPool::Block& block) {
  const auto* bytes = static_cast<const unsigned char*>(block.address);
  return std::all_of(bytes, bytes + block.bytes, [](unsigned char b) { return b == 0; });
}

// Waits (a few seconds at most) for the pool to keep nothing.
bool EmptiesWithin(const MappingPool& pool, std::chrono::seconds atMost) {
  const auto until = std::chrono::steady_clock::now() + atMost;
  while (pool.KeptBytes() != 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(5ms);
  return pool.KeptBytes() == 0;
}

TEST(MappingPool, TakesTheSmallestKeptBlockThatFitsAndKeepsALargeRestApart) {
  MappingPool pool(LimitsOf(64 * kMiB, 60s));
  const MappingPool::Block fresh = pool.Take(3 * kMiB + 1);
  ASSERT_NE(fresh.address, nullptr);
  EXPECT_TRUE(fresh.fresh);
  EXPECT_EQ(fresh.bytes, 3 * kMiB + kPage);
  EXPECT_TRUE(Zeros(fresh));
  std::memset(fresh.address, 0x5a, fresh.bytes);
  pool.Give(fresh.address, fresh.bytes);
  EXPECT_EQ(pool.KeptBytes(), fresh.bytes);

  // Reused, as written: the caller clears it if it must.
  const MappingPool::Block front = pool.Take(kMiB);
  EXPECT_EQ(front.address, fresh.address);
  EXPECT_FALSE(front.fresh);
  EXPECT_EQ(front.bytes, kMiB);
  EXPECT_EQ(static_cast<unsigned char*>(front.address)[kMiB - 1], 0x5a);
  EXPECT_EQ(pool.KeptBytes(), 2 * kMiB + kPage);
  // A rest of less than a MiB beyond what is asked goes with the block.
  const MappingPool::Block rest = pool.Take(kMiB + kPage + 1);
  EXPECT_EQ(rest.address, static_cast<std::byte*>(fresh.address) + kMiB);
  EXPECT_EQ(rest.bytes, 2 * kMiB + kPage);
  EXPECT_EQ(pool.KeptBytes(), 0u);

  // Of a large and a small block that both fit, the small one.
  pool.Give(rest.address, rest.bytes);
  pool.Give(front.address, front.bytes);
  const MappingPool::Block small = pool.Take(kMiB / 2);
  EXPECT_EQ(small.address, front.address);
  EXPECT_EQ(pool.KeptBytes(), rest.bytes);
  // Larger than anything kept: mapped afresh.
  const MappingPool::Block large = pool.Take(4 * kMiB);
  EXPECT_TRUE(large.fresh);
  EXPECT_TRUE(Zeros(large));
  for (const MappingPool::Block& block : {small, large}) pool.Give(block.address, block.bytes);
  EXPECT_EQ(pool.KeptBytes(), rest.bytes + small.bytes + large.bytes);
}

TEST(MappingPool, KeepsWithinItsBoundsByUnmappingTheOldestAndGivesAllBackAtItsEnd) {
  std::vector<MappingPool::Block> blocks;
  {
    MappingPool pool(LimitsOf(5 * kMiB, 60s, 3));
    for (const std::size_t mib : {2, 2, 2, 1, 1, 6}) blocks.push_back(pool.Take(mib * kMiB));
    // A third 2 MiB goes over the bytes: the first goes; a fourth block kept
    // goes over the count: the second goes; 6 MiB is more than is ever kept.
    const bool expected[][6] = {{1, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0}, {0, 1, 1, 0, 0, 0},
                                {0, 1, 1, 1, 0, 0}, {0, 0, 1, 1, 1, 0}, {0, 0, 1, 1, 1, 0}};
    for (std::size_t given = 0; given < blocks.size(); ++given) {
      SCOPED_TRACE(given);
      pool.Give(blocks[given].address, blocks[given].bytes);
      for (std::size_t b = 0; b <= given; ++b)
        EXPECT_EQ(Mapped(blocks[b]), expected[given][b]) << b;
    }
    EXPECT_EQ(pool.KeptBytes(), 4 * kMiB);
  }
  for (const MappingPool::Block& block : blocks) EXPECT_FALSE(Mapped(block));
}

TEST(MappingPool, UnmapsABlockKeptLongerThanItsTime) {
  MappingPool pool(LimitsOf(64 * kMiB, 30ms));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const MappingPool::Block block = pool.Take(2 * kMiB);
    pool.Give(block.address, block.bytes);
    EXPECT_TRUE(EmptiesWithin(pool, 5s));
    EXPECT_FALSE(Mapped(block));
  }
}

TEST(MappingPool, ThreadsTakingAndGivingAtOnceNeverShareABlock) {
  MappingPool pool(LimitsOf(16 * kMiB, 20ms, 6));
  std::atomic<int> shared{0};
  std::vector<std::thread> threads;
  for (int t = 1; t <= 6; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 150; ++i) {
        const std::size_t bytes = kMiB / 2 + static_cast<std::size_t>((i * 7 + t) % 5) * kMiB;
        const MappingPool::Block block = pool.Take(bytes);
        if (!block.address) continue;
        auto* words = static_cast<int*>(block.address);
        const std::size_t stride = kPage / sizeof(int);
        const std::size_t count = block.bytes / sizeof(int);
        for (std::size_t w = 0; w < count; w += stride) words[w] = t;
        std::this_thread::yield();
        for (std::size_t w = 0; w < count; w += stride) {
          if (words[w] != t) ++shared;
        }
        pool.Give(block.address, block.bytes);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(shared.load(), 0);
  EXPECT_LE(pool.KeptBytes(), 16 * kMiB);
}

TEST(MappingPool, AChildOfAForkKeepsAndReleasesBlocksOfItsOwn) {
  MappingPool pool(LimitsOf(64 * kMiB, 30ms));
  // The release thread is running and waiting when the process forks: it
  // has released the first block. A fork while it is still starting would
  // leave the child the sanitizer's locks of a half-made thread, and the
  // child's own release thread could then never start.
  const MappingPool::Block before = pool.Take(2 * kMiB);
  pool.Give(before.address, before.bytes);
  ASSERT_TRUE(EmptiesWithin(pool, 5s));
  pool.BeforeFork();
  const pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    pool.AfterForkInChild();
    ::alarm(20);  // a hang fails the test rather than holding it
    const MappingPool::Block taken = pool.Take(3 * kMiB);
    pool.Give(taken.address, taken.bytes);
    const bool released = EmptiesWithin(pool, std::chrono::seconds(10)) && !Mapped(taken);
    ::_exit(released ? 0 : 1);
  }
  pool.AfterForkInParent();
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(EmptiesWithin(pool, 5s));
}

}  // namespace
