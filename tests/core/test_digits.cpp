/*
 * Checks WriteDecimal against std::to_string, both int64_t limits included.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "Digits.h"

namespace {

TEST(Digits, DecimalTextIsTheStandardOne) {
  for (int64_t v : {int64_t{0}, int64_t{7}, int64_t{10}, int64_t{-5}, int64_t{99'999'999},
                    int64_t{100'000'000}, int64_t{-100'000'000}, int64_t{127490112001234567},
                    std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()}) {
    // The least int64_t fills all 20 characters, a sign and 19 digits; the returned end gives the
    // length.
    char buf[20];
    EXPECT_EQ(std::string(buf, WriteDecimal(buf, v)), std::to_string(v)) << v;
  }
}

}  // namespace
