/*
 * Maps blocks of one byte, one huge page and one and a half plus five bytes, checking alignment,
 * zeroed content and write-back before unmapping each.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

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
    // Stepping 4093 bytes, just under 4096, samples each 4 KiB page while the expected value keeps
    // changing.
    for (std::size_t i = 0; i < bytes; i += 4093) {
      ASSERT_EQ(block[i], static_cast<unsigned char>(i * 7));
    }
    UnmapHugePages(block, bytes);
  }
}

}  // namespace
