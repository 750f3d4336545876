#include <gtest/gtest.h>

#include <QLabel>

#include "QtTestApp.h"
#include "Version.h"
#include "frmHelp.h"

namespace {

TEST(VersionLine, PadsMinorToTwoAndRevisionToFourDigits) {
  struct Case {
    int major, minor, revision;
    const char* expected;
  };
  const Case cases[] = {
      {1, 2, 6, "Halvex Korvane version 1.02.0006 note"},
      {2, 10, 123, "Halvex Korvane version 2.10.0123 note"},
      {0, 0, 0, "Halvex Korvane version 0.00.0000 note"},
      {12, 345, 67890, "Halvex Korvane version 12.345.67890 note"},  // wider numbers stay whole
  };
  for (const Case& c : cases)
    EXPECT_EQ(VersionLine("Halvex Korvane", c.major, c.minor, c.revision, "note"), c.expected);
}

QList<frmHelp*> HelpWindows() {
  QList<frmHelp*> found;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* help = qobject_cast<frmHelp*>(widget)) found << help;
  return found;
}

TEST(frmHelp, StaysOneWindowWhenShownAgain) {
  EnsureQtApp();
  frmHelp::Show();
  frmHelp::Show();
  const QList<frmHelp*> windows = HelpWindows();
  ASSERT_EQ(windows.size(), 1);
  EXPECT_TRUE(windows.first()->isVisible());
  EXPECT_EQ(windows.first()->windowTitle(), QStringLiteral("Help"));

  // Closed with its close box, it comes back as the same window.
  windows.first()->close();
  EXPECT_FALSE(windows.first()->isVisible());
  frmHelp::Show();
  EXPECT_EQ(HelpWindows(), windows);
  EXPECT_TRUE(windows.first()->isVisible());
  windows.first()->close();
}

TEST(frmHelp, ShowsTheProgramsVersionAndTexts) {
  EnsureQtApp();
  frmHelp& help = frmHelp::Instance();
  EXPECT_EQ(help.VersionLabel().text().toStdString(),
            VersionLine(kVersionDescription, kVersionMajor, kVersionMinor, kVersionRevision,
                        kVersionComment));
  EXPECT_TRUE(help.VersionLabel().text().startsWith(QStringLiteral("Halvex Korvane version ")));

  // Texts with "<...>" and quotation marks are shown literally and wrap.
  bool sawUsage = false;
  for (QLabel* label : help.findChildren<QLabel*>()) {
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    if (label->text().startsWith(QStringLiteral("Click the Open button"))) {
      sawUsage = true;
      EXPECT_TRUE(label->wordWrap());
      EXPECT_TRUE(label->text().contains(QStringLiteral("<Uninitialized data>")));
      EXPECT_TRUE(label->text().endsWith(QStringLiteral("checking \"Hide Invalid Samples\".")));
    }
  }
  EXPECT_TRUE(sawUsage);
  // A fixed-size window.
  EXPECT_EQ(help.minimumSize(), help.maximumSize());
}

}  // namespace
