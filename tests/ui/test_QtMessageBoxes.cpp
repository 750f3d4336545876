/*
 * Drives real message boxes without a user. Show does not return while its box is open, so each
 * test arms WhenBoxOpens first: its timer fires inside the box's event loop, copies the box's
 * state into a Seen and then clicks a button or presses a key. Show then returns the answer, and
 * the test checks it along with the recorded state. The Seen is filled by reference, so it must
 * outlive the call to Show.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <functional>

#include "QtMessageBoxes.h"
#include "QtTestApp.h"

namespace {

// What the box looked like while it was open.
struct Seen {
  bool found = false;
  QString caption, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  Qt::TextFormat format = Qt::AutoText;
};

// Waits for the message box to open, records it and lets `answer` close it.
void WhenBoxOpens(Seen& seen, std::function<void(QMessageBox&)> answer) {
  // The function holds a shared pointer to itself, so it can start itself again after WhenBoxOpens
  // has returned.
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [&seen, answer, poll] {
    QMessageBox* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) {
      // No visible box yet: look again in 10 ms. The timer takes its own copy of the function, so
      // clearing *poll during a run does not destroy the code that is running.
      QTimer::singleShot(10, *poll);
      return;
    }
    // Recorded before the answer, which closes the box.
    seen = {true,        box->windowTitle(),     box->text(),
            box->icon(), box->standardButtons(), box->textFormat()};
    answer(*box);
    *poll = nullptr;  // breaks the cycle
  };
  QTimer::singleShot(0, *poll);
}

void Click(QMessageBox& box, QMessageBox::StandardButton which) {
  QTest::mouseClick(box.button(which), Qt::LeftButton);
}

TEST(QtMessageBoxes, ShowsCaptionIconButtonsAndReturnsTheAnswer) {
  EnsureQtApp();
  struct Case {
    MsgButtons buttons;
    MsgIcon icon;
    QMessageBox::StandardButton click;
    QMessageBox::Icon expectedIcon;
    QMessageBox::StandardButtons expectedButtons;
    MsgAnswer expected;
  };
  const Case cases[] = {
      {MsgButtons::Ok, MsgIcon::Error, QMessageBox::Ok, QMessageBox::Critical, QMessageBox::Ok,
       MsgAnswer::Ok},
      {MsgButtons::OkCancel, MsgIcon::None, QMessageBox::Cancel, QMessageBox::NoIcon,
       QMessageBox::Ok | QMessageBox::Cancel, MsgAnswer::Cancel},
      {MsgButtons::OkCancel, MsgIcon::Error, QMessageBox::Ok, QMessageBox::Critical,
       QMessageBox::Ok | QMessageBox::Cancel, MsgAnswer::Ok},
  };
  QtMessageBoxes boxes;
  for (const Case& c : cases) {
    Seen seen;
    WhenBoxOpens(seen, [&](QMessageBox& box) { Click(box, c.click); });
    EXPECT_EQ(boxes.Show("File does not exist:/tmp/x.hst", c.buttons, c.icon), c.expected);
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.caption, QStringLiteral("Halvex Korvane"));
    EXPECT_EQ(seen.icon, c.expectedIcon);
    EXPECT_EQ(seen.buttons, c.expectedButtons);
  }
}

TEST(QtMessageBoxes, TextBytesAreLatin1AndShownLiterally) {
  EnsureQtApp();
  QtMessageBoxes boxes;
  Seen seen;
  WhenBoxOpens(seen, [](QMessageBox& box) { Click(box, QMessageBox::Ok); });
  // 0xB5 is the micro sign in Latin-1 but not valid UTF-8 on its own, so a wrong decoding changes
  // the text. The tags would vanish if the text were taken as rich text.
  boxes.Show("<b>5 \xB5s</b> <Uninitialized data>", MsgButtons::Ok, MsgIcon::None);
  ASSERT_TRUE(seen.found);
  EXPECT_EQ(seen.text, QStringLiteral("<b>5 \u00B5s</b> <Uninitialized data>"));
  EXPECT_EQ(seen.format, Qt::PlainText);
}

TEST(QtMessageBoxes, EscapeCancelsAnOkCancelBoxAndConfirmsAnOkBox) {
  EnsureQtApp();
  QtMessageBoxes boxes;
  for (auto [buttons, expected] : {std::pair{MsgButtons::OkCancel, MsgAnswer::Cancel},
                                   std::pair{MsgButtons::Ok, MsgAnswer::Ok}}) {
    Seen seen;
    WhenBoxOpens(seen, [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); });
    EXPECT_EQ(
        boxes.Show("File already exists. Do you wish to overwrite it?", buttons, MsgIcon::None),
        expected);
    EXPECT_TRUE(seen.found);
  }
}

}  // namespace
