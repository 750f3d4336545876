/*
 * Drives a fake progress window through sequences of Update calls and checks what comes back. The
 * cancel argument takes three values: 0 from a first update with no press before it, 2 from the
 * update that sees a press, and 1 from a later update without one. A press is used up by the
 * update that reports it, so the order of presses and updates decides each result.
 */
#include <gtest/gtest.h>

#include "EngineFakes.h"
#include "ProgressWindow.h"
#include "TrendError.h"

namespace {

using enginefakes::FakeProgressWindow;

TEST(ProgressWindow, PercentIsClampedBeforeDrawing) {
  FakeProgressWindow w;
  int32_t cancel = -1;
  for (int32_t p : {-5, 0, 37, 100, 250, std::numeric_limits<int32_t>::min(),
                    std::numeric_limits<int32_t>::max()}) {
    w.Update(p, cancel);
  }
  EXPECT_EQ(w.Percents(), (std::vector<int32_t>{0, 0, 37, 100, 100, 0, 100}));
}

TEST(ProgressWindow, CancelIsReturnedByTheNextUpdateOnly) {
  FakeProgressWindow w;
  int32_t cancel = -1;
  EXPECT_EQ(w.CancelState, 0);
  w.Update(10, cancel);
  EXPECT_EQ(cancel, 0);  // nothing was pressed and no update came before
  w.Update(20, cancel);
  EXPECT_EQ(cancel, 1);

  w.PressCancel();
  w.Update(30, cancel);
  EXPECT_EQ(cancel, 2);
  w.Update(40, cancel);
  EXPECT_EQ(cancel, 1);

  // Pressed twice between updates: still one cancel.
  w.PressCancel();
  w.PressCancel();
  w.Update(50, cancel);
  EXPECT_EQ(cancel, 2);
  w.Update(60, cancel);
  EXPECT_EQ(cancel, 1);
}

TEST(ProgressWindow, CancelBeforeTheFirstUpdateCounts) {
  FakeProgressWindow w;
  w.PressCancel();
  int32_t cancel = 0;
  w.Update(0, cancel);
  EXPECT_EQ(cancel, 2);
}

TEST(ProgressWindow, CancelPressedWhileEventsRunIsSeenByThatUpdate) {
  FakeProgressWindow w;
  // Updates count from 0 here, so 1 names the second call: the first still gives 0, the second
  // sees the press and gives 2.
  w.CancelAtUpdate(1);
  int32_t cancel = 0;
  w.Update(0, cancel);
  EXPECT_EQ(cancel, 0);
  w.Update(0, cancel);
  EXPECT_EQ(cancel, 2);
  w.Update(0, cancel);
  EXPECT_EQ(cancel, 1);
}

TEST(ProgressWindow, TextsAndVisibilityCarryOver) {
  FakeProgressWindow w;
  EXPECT_EQ(w.Text(0), "Operation in progress...");
  EXPECT_EQ(w.Text(1), "");
  EXPECT_EQ(w.Text(2), "");
  w.SetText(1, "Formatting Samples");
  w.Show();
  w.Hide();
  EXPECT_FALSE(w.Visible());
  EXPECT_EQ(w.Text(1), "Formatting Samples");
  for (int bad : {-1, 3}) {
    EXPECT_THROW(w.SetText(bad, "x"), TrendError);
    try {
      (void)w.Text(bad);
      ADD_FAILURE() << "no error for line " << bad;
    } catch (const TrendError& e) {
      EXPECT_EQ(e.Number(), kErrSubscript);
    }
  }
}

TEST(ProgressWindow, TheBaseWindowAloneNeverCancels) {
  ProgressWindowBase quiet;
  int32_t cancel = 0;
  quiet.Update(50, cancel);
  quiet.Update(50, cancel);
  EXPECT_EQ(cancel, 1);  // never cancels
}

}  // namespace
