#include <gtest/gtest.h>

#include <string>

#include "TrendError.h"

namespace {

TEST(TrendError, NumbersDescriptionsAndMessages) {
  struct Case {
    int number;
    const char* description;
  };
  const Case named[] = {
      {5, "Invalid procedure call or argument"},
      {6, "Overflow"},
      {7, "Out of memory"},
      {9, "Subscript out of range"},
      {52, "Bad file name or number"},
      {53, "File not found"},
      {57, "Device I/O error"},
      {58, "File already exists"},
      {61, "Disk full"},
      {70, "Permission denied"},
      {75, "Path/File access error"},
  };
  for (const Case& c : named) {
    EXPECT_TRUE(IsKnownErrorNumber(c.number)) << c.number;
    EXPECT_EQ(ErrorDescription(c.number), c.description);
    EXPECT_EQ(ErrorMessage(c.number), "Error #" + std::to_string(c.number) + " " + c.description);
    EXPECT_EQ(TrendError(c.number).Message(), ErrorMessage(c.number));
  }
  for (int other : {0, 1, 8, 54, 100, -6}) {
    EXPECT_FALSE(IsKnownErrorNumber(other)) << other;
    EXPECT_EQ(ErrorDescription(other), "Application-defined or object-defined error");
  }
  // A description of its own is shown as given.
  EXPECT_EQ(TrendError(70, "Permission denied: /x.csv").Message(),
            "Error #70 Permission denied: /x.csv");
  EXPECT_EQ(ErrorMessage(-1, ""), "Error #-1 ");
}

}  // namespace
