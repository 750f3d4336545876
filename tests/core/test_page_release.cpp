#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <span>
#include <vector>

#include "PageRelease.h"

namespace {

// The whole pages inside each span read as zero afterwards, on any number of
// threads; the bytes of a span's part-pages and every byte outside the spans
// keep their values; spans without a whole page give nothing back.
TEST(PageRelease, GivesBackTheWholePagesInsideTheSpansOnly) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  for (const int32_t threads : {1, 2, 3, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    std::vector<std::byte> memory(40 * page);
    std::byte* base = memory.data();
    while (reinterpret_cast<uintptr_t>(base) % page != 0) ++base;  // a page bound
    for (std::size_t i = 0; i < memory.size(); ++i) memory[i] = std::byte{0x5a};
    // Pages 1-9 from mid-page 0 to mid-page 10; pages 20-29 exactly.
    const std::span<std::byte> spans[] = {{base + page / 2, 10 * page},
                                          {base + 20 * page, 10 * page}};
    ASSERT_TRUE(ReleasePages(spans, threads));
    for (std::size_t i = 0; i < 35 * page; ++i) {
      const std::size_t p = i / page;
      const bool released = (p >= 1 && p <= 9) || (p >= 20 && p <= 29);
      ASSERT_EQ(base[i], released ? std::byte{0} : std::byte{0x5a}) << "byte " << i;
    }
  }
  std::vector<std::byte> small(page / 2);
  const std::span<std::byte> none[] = {{small.data(), small.size()}, {}};
  EXPECT_FALSE(ReleasePages(none, 2));
}

}  // namespace
