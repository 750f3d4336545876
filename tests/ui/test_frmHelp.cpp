#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QTest>
#include <string>

#include "LayoutUnits.h"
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
  EXPECT_EQ(help.Texts().front(), &help.VersionLabel());
  // After Save, how the window is used: the chart, Go to time, Save As, the
  // recent files and a dropped file; the note on the knowledge base last.
  const std::vector<QLabel*>& texts = help.Texts();
  ASSERT_EQ(texts.size(), 11u);
  EXPECT_TRUE(texts[4]->text().startsWith("When viewing HST files"));
  const char* const topics[] = {"Check Chart", "Go to time (Ctrl+G)", "Save As (Ctrl+Shift+S)",
                                "The arrow at the right of the Trend File box",
                                "A trend file dropped on the window"};
  for (std::size_t i = 0; i < std::size(topics); ++i) {
    EXPECT_TRUE(texts[5 + i]->text().startsWith(topics[i])) << texts[5 + i]->text().toStdString();
  }
  EXPECT_TRUE(texts.back()->text().startsWith("For more about the layout"));
}

// The height a text needs when wrapped at its label's width, measured apart
// from the label.
int WrappedHeight(const QLabel& label) {
  const QRect room(0, 0, label.contentsRect().width(), 1 << 20);
  return QFontMetrics(label.font())
      .boundingRect(room, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, label.text())
      .height();
}

TEST(frmHelp, EveryTextIsShownWholeAtSmallAndLargeFontsAndWidths) {
  EnsureQtApp();
  frmHelp& help = frmHelp::Instance();
  const QFont original = help.font();
  help.show();
  for (const qreal points : {8.25, 16.0}) {
    QFont font = original;
    font.setPointSizeF(points);
    help.setFont(font);
    for (const int width : {help.minimumWidth(), LayoutToPixelsX(help, 7305)}) {
      SCOPED_TRACE(std::to_string(points) + " pt, " + std::to_string(width) + " px");
      help.resize(width, 10);  // as short as it will go
      QCoreApplication::processEvents();
      int previousBottom = -1;
      for (const QLabel* label : help.Texts()) {
        SCOPED_TRACE(label->text().left(30).toStdString());
        EXPECT_GE(label->height(), WrappedHeight(*label));
        EXPECT_GT(label->y(), previousBottom) << "texts never overlap";
        EXPECT_TRUE(help.rect().contains(label->geometry())) << "inside the window";
        previousBottom = label->geometry().bottom();
      }
      EXPECT_LT(help.Texts().back()->geometry().bottom(), help.height());
    }
  }
  help.setFont(original);
  help.close();
}

TEST(frmHelp, IsResizableAndEscOrEnterClosesIt) {
  EnsureQtApp();
  frmHelp& help = frmHelp::Instance();
  EXPECT_LT(help.minimumWidth(), help.maximumWidth());
  EXPECT_LT(help.minimumHeight(), help.maximumHeight());
  for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
    frmHelp::Show();
    ASSERT_TRUE(help.isVisible());
    QTest::keyClick(&help, key);
    EXPECT_FALSE(help.isVisible()) << key;
  }
}

}  // namespace
