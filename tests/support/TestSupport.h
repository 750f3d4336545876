#pragma once

// Checks shared by the test programs. Header-only and built on GoogleTest, so
// only the tests include it (the trend-file writer stays free of it).

#include <gtest/gtest.h>

#include <string>

#include "TrendError.h"

namespace testsupport {

// Expects `action` to raise the trend error `number`.
template <class Fn>
void ExpectError(int number, Fn action, const std::string& what = {}) {
  try {
    action();
    ADD_FAILURE() << "no error raised: " << what;
  } catch (const TrendError& e) {
    EXPECT_EQ(e.Number(), number) << what;
  }
}

// The number of the trend error `call` raises, 0 when it raises none.
template <class Fn>
int ErrorNumberOf(Fn&& call) {
  try {
    call();
  } catch (const TrendError& e) {
    return e.Number();
  }
  return 0;
}

}  // namespace testsupport
