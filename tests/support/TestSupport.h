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

// Expects two long texts (whole CSV files) to be equal; on a difference says
// where it starts instead of a line-by-line diff of megabytes.
inline void ExpectSameText(const std::string& actual, const std::string& expected) {
  if (actual == expected) return;
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  const std::size_t from = at > 20 ? at - 20 : 0;
  ADD_FAILURE() << "texts of " << actual.size() << " and " << expected.size()
                << " bytes differ from byte " << at << ": \"" << actual.substr(from, 60)
                << "\" against \"" << expected.substr(from, 60) << "\"";
}

}  // namespace testsupport
