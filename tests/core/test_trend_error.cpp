/*
 * Checks how trend errors are numbered, worded and tied to a file. A table of numbers pins the
 * standard texts. Later tests raise errors inside small lambdas, catch them and compare the
 * resulting strings, so the exact wording and punctuation are part of what is fixed here. The
 * paths are only text in the expected messages; these tests create no files.
 */
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <tuple>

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
    // An error built from a number alone must read the same as the free function's text, so for 6
    // both give "Error #6 Overflow".
    EXPECT_EQ(TrendError(c.number).Message(), ErrorMessage(c.number));
  }
  // 8 and 54 sit right beside listed numbers and -6 is a listed one negated, so neither a range
  // test nor dropping the sign would pass.
  for (int other : {0, 1, 8, 54, 100, -6}) {
    EXPECT_FALSE(IsKnownErrorNumber(other)) << other;
    EXPECT_EQ(ErrorDescription(other), "Application-defined or object-defined error");
  }
  // A description of its own is shown as given.
  EXPECT_EQ(TrendError(70, "Permission denied: /x.csv").Message(),
            "Error #70 Permission denied: /x.csv");
  // An empty description that is passed in is kept, not replaced by the general text, which leaves
  // the space after the number at the end.
  EXPECT_EQ(ErrorMessage(-1, ""), "Error #-1 ");
}

}  // namespace

namespace {

// A failure raised deep in a reader is named after the file being worked on,
// once: the innermost file that an error names is the one it keeps.
TEST(TrendErrors, NamingFileNamesTheFileOnce) {
  // Every return must deduce the same tuple type, hence the spelled-out std::string values in the
  // fallback. An exception other than TrendError is not caught here and fails the test.
  const auto message = [](auto&& work) {
    try {
      NamingFile("/t/T.HST", work);
    } catch (const TrendError& e) {
      return std::make_tuple(e.Message(), e.Description(), e.File());
    }
    return std::make_tuple(std::string("nothing raised"), std::string(), std::string());
  };
  using Seen = std::tuple<std::string, std::string, std::string>;
  // The path is added to the message and the file field, while the description stays without it.
  EXPECT_EQ(message([] { RaiseError(9); }), (Seen{"Error #9 Subscript out of range: /t/T.HST",
                                                  "Subscript out of range", "/t/T.HST"}));
  EXPECT_EQ(message([] { throw TrendError(6, "Overflow: data file of 2 GiB or more"); }),
            (Seen{"Error #6 Overflow: data file of 2 GiB or more: /t/T.HST",
                  "Overflow: data file of 2 GiB or more", "/t/T.HST"}));
  EXPECT_EQ(message([] { RaiseFileError(53, "/t/T.001"); }),
            (Seen{"Error #53 File not found: /t/T.001", "File not found", "/t/T.001"}));
  // The inner call names T.002 first, so the outer call leaves T.HST out.
  EXPECT_EQ(message([] { NamingFile("/t/T.002", [] { RaiseError(57); }); }),
            (Seen{"Error #57 Device I/O error: /t/T.002", "Device I/O error", "/t/T.002"}));
  // When nothing is raised, the result of the work is handed back.
  EXPECT_EQ(NamingFile("/t/T.HST", [] { return 7; }), 7);
}

// The one text of a failure for the viewer, the command-line tool and the
// export; a failure that is no trend error is not turned into one.
TEST(TrendError, FailureMessageOfTheFailureBeingHandled) {
  const auto of = [](const std::function<void()>& fail, const std::string& path) {
    try {
      fail();
    } catch (...) {
      // FailureMessage is given only the path and takes the failure from the exception being
      // handled, so it has to be called inside the handler.
      return FailureMessage(path);
    }
    return std::string("no failure");
  };
  const struct {
    std::function<void()> fail;
    std::string path;
    std::string message;
  } cases[] = {
      {[] { RaiseError(9); }, "", "Error #9 Subscript out of range"},
      {[] { RaiseError(9); }, "/t/T.HST", "Error #9 Subscript out of range: /t/T.HST"},
      {[] { RaiseFileError(53, "/t/T.001"); }, "/t/T.HST", "Error #53 File not found: /t/T.001"},
      {[] { throw std::bad_alloc(); }, "", "Error #7 Out of memory"},
      {[] { throw std::bad_alloc(); }, "/t/T.000", "Error #7 Out of memory: /t/T.000"},
  };
  for (const auto& c : cases) EXPECT_EQ(of(c.fail, c.path), c.message);
  // The foreign exception leaves through the handler with its own type instead of becoming a text.
  EXPECT_THROW(of([] { throw std::runtime_error("x"); }, ""), std::runtime_error);
}

}  // namespace
