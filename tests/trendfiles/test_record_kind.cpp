#include <gtest/gtest.h>

#include <string>

#include "RecordKind.h"
#include "clsDataHeader.h"

namespace {

using K = RecordKind;

// Every version a header can carry against the history types: only 0
// (periodic) and 4 (event) have records, only versions 0 to 6 a layout.
TEST(RecordKind, OfVersionAndHistoryType) {
  struct Case {
    int32_t version;
    K periodic, event;  // the kinds for history types 0 and 4
    bool wide;
  };
  const Case cases[] = {
      {-1, K::None, K::None, false},        {0, K::Periodic2, K::Event12, false},
      {1, K::Periodic2, K::Event12, false}, {2, K::Periodic2, K::Event12, false},
      {3, K::Periodic2, K::Event12, false}, {4, K::Periodic8, K::Event16, true},
      {5, K::Periodic2, K::Event12, false}, {6, K::Periodic8, K::Event16, true},
      {7, K::None, K::None, false},         {65536 + 4, K::None, K::None, false},
      {INT32_MIN, K::None, K::None, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("version " + std::to_string(c.version));
    EXPECT_EQ(IsWideLayout(c.version), c.wide);
    EXPECT_EQ(RecordKindOf(c.version, 0), c.periodic);
    EXPECT_EQ(RecordKindOf(c.version, 4), c.event);
    for (int32_t other : {1, 2, 3, 5, -4, 256 + 4}) {
      EXPECT_EQ(RecordKindOf(c.version, other), K::None) << "history type " << other;
    }
    clsDataHeader header;
    header.Version = c.version;
    header.HistoryType = kEventHistory;
    EXPECT_EQ(RecordKindOf(header), c.event);
  }
}

TEST(RecordKind, SizesAndEventKinds) {
  struct Case {
    K kind;
    int32_t size;
    bool event;
  };
  const Case cases[] = {{K::None, 0, false},
                        {K::Periodic2, 2, false},
                        {K::Periodic8, 8, false},
                        {K::Event12, 12, true},
                        {K::Event16, 16, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(RecordSizeOf(c.kind), c.size);
    EXPECT_EQ(IsEventKind(c.kind), c.event) << c.size;
  }
}

// The 12-byte event time: seconds since 1970 plus milliseconds, either of
// which may be negative or at the ends of 32 bits.
TEST(RecordKind, EventTicksOfTwelveByteRecords) {
  struct Case {
    int32_t seconds, millis;
    int64_t ticks;
  };
  const Case cases[] = {
      {0, 0, 116444736000000000},
      {1104537600, 999, 127490112009990000},
      {-1, -1, 116444735989990000},
      {0, 1000, 116444736010000000},
      {INT32_MAX, INT32_MAX, 137919572470000000 + 21474836470000},
      {INT32_MIN, INT32_MIN, 94969899520000000 - 21474836480000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EventTicks(EventSample12{7, c.seconds, c.millis}), c.ticks)
        << c.seconds << " s " << c.millis << " ms";
  }
}

}  // namespace
