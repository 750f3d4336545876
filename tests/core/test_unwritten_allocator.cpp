#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "UnwrittenAllocator.h"

namespace {

// Elements given a value get it; those made without one are written by the
// caller and kept as the vector grows, is copied and shrinks.
TEST(UnwrittenAllocator, VectorsKeepWhatIsWrittenAndWhatIsGiven) {
  using Vector = std::vector<uint64_t, UnwrittenAllocator<uint64_t>>;
  EXPECT_EQ(Vector(5, 4), Vector({4, 4, 4, 4, 4}));
  Vector sized(100'000);
  for (std::size_t i = 0; i < sized.size(); ++i) sized[i] = i * 3;
  sized.resize(300'000, 7);
  const Vector copied = sized;
  sized.resize(10);
  sized.shrink_to_fit();
  for (std::size_t i = 0; i < 100'000; ++i) ASSERT_EQ(copied[i], i * 3);
  EXPECT_EQ(copied[299'999], 7u);
  EXPECT_EQ(sized, Vector({0, 3, 6, 9, 12, 15, 18, 21, 24, 27}));
}

}  // namespace
