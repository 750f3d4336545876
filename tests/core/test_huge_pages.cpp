#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "HugePages.h"

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

TEST(HugePages, BlocksStartOnAHugePageReadAsZerosAndHoldWhatIsWritten) {
  for (const std::size_t bytes : {std::size_t{1}, kHugePage, 3 * kHugePage / 2 + 5}) {
    SCOPED_TRACE(bytes);
    auto* block = static_cast<unsigned char*>(MapHugePages(bytes));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kHugePage, 0u);
    EXPECT_TRUE(std::all_of(block, block + bytes, [](unsigned char b) { return b == 0; }));
    for (std::size_t i = 0; i < bytes; ++i) block[i] = static_cast<unsigned char>(i * 7);
    for (std::size_t i = 0; i < bytes; i += 4093) {
      ASSERT_EQ(block[i], static_cast<unsigned char>(i * 7));
    }
    UnmapHugePages(block, bytes);
  }
}

// A vector that grows from heap blocks into mapped ones (and is copied and
// shrunk) keeps its elements, and gives each block back the way it came.
TEST(HugePageAllocator, VectorsKeepTheirElementsInBothKindsOfBlock) {
  using Vector = std::vector<uint64_t, HugePageAllocator<uint64_t>>;
  const std::size_t n = 3 * kHugePagesFrom / sizeof(uint64_t);
  Vector grown;
  for (std::size_t i = 0; i < n; ++i) grown.push_back(i * 3);
  Vector sized(n);
  for (std::size_t i = 0; i < n; ++i) sized[i] = i * 3;
  Vector copied = grown;
  grown.resize(10);
  grown.shrink_to_fit();
  for (std::size_t i = 0; i < n; ++i) {
    ASSERT_EQ(sized[i], i * 3);
    ASSERT_EQ(copied[i], i * 3);
  }
  ASSERT_EQ(grown.size(), 10u);
  EXPECT_EQ(grown[9], 27u);
  EXPECT_EQ(Vector(5, 4), Vector({4, 4, 4, 4, 4}));
}

}  // namespace
