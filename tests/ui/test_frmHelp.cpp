#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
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

// Where a widget lies in the window's coordinates.
QRect InWindow(const QWidget& widget, const QWidget& window) {
  return QRect(widget.mapTo(&window, QPoint(0, 0)), widget.size());
}

// At its least height and as tall as all need, at a small and a large font
// and width: every text is wrapped whole, none overlaps another, the texts
// that are always shown lie inside the window, and each of the scrolled ones
// can be scrolled into the area's view, whole when the view is tall enough.
TEST(frmHelp, EveryTextIsWholeAndReachableAtSmallAndLargeFontsAndWidths) {
  EnsureQtApp();
  frmHelp& help = frmHelp::Instance();
  const QFont original = help.font();
  help.show();
  QScrollArea& area = help.ScrolledTexts();
  for (const qreal points : {8.25, 16.0}) {
    QFont font = original;
    font.setPointSizeF(points);
    help.setFont(font);
    for (const int width : {help.minimumWidth(), LayoutToPixelsX(help, 7305)}) {
      help.resize(width, help.height());
      QCoreApplication::processEvents();
      for (const bool least : {true, false}) {
        SCOPED_TRACE(std::to_string(points) + " pt, " + std::to_string(width) + " px" +
                     (least ? ", least height" : ", full height"));
        help.resize(width, least ? 10 : help.FullHeight());  // 10: as low as it will go
        QCoreApplication::processEvents();
        ASSERT_EQ(help.width(), width);
        const QRect view = InWindow(*area.viewport(), help);
        EXPECT_TRUE(help.rect().contains(view));
        EXPECT_GE(view.height(), 4 * QFontMetrics(help.font()).lineSpacing() - 1)
            << "a few lines of the scrolled texts stay in view";
        // As tall as all need, nothing scrolls.
        if (!least) {
          EXPECT_EQ(area.verticalScrollBar()->maximum(), 0);
        }
        int previousBottom = -1;
        for (QLabel* label : help.Texts()) {
          SCOPED_TRACE(label->text().left(30).toStdString());
          EXPECT_GE(label->height(), WrappedHeight(*label));
          const bool scrolled = area.widget()->isAncestorOf(label);
          if (scrolled) {
            // Scrolled to its first line, as far as the scroll bar goes.
            area.verticalScrollBar()->setValue(label->y());
            QRect shown = InWindow(*label, help);
            EXPECT_TRUE(view.contains(shown.topLeft())) << "scrolled into view";
            if (label->height() <= view.height()) {
              EXPECT_TRUE(view.contains(shown)) << "whole in view";
            }
            // Its place in the scrolled texts, apart from the one before.
            shown = label->geometry();
            EXPECT_TRUE(area.widget()->rect().contains(shown));
            EXPECT_GT(shown.top(), previousBottom) << "texts never overlap";
            previousBottom = shown.bottom();
          } else {
            const QRect shown = label->geometry();
            EXPECT_TRUE(help.rect().contains(shown)) << "inside the window";
            EXPECT_FALSE(shown.intersects(view)) << "apart from the scrolled texts";
            previousBottom = -1;  // the scrolled texts begin anew at 0
          }
        }
        EXPECT_LT(help.Texts().back()->geometry().bottom(), help.height());
      }
    }
  }
  help.setFont(original);
  help.close();
}

// On a screen too low for all its texts, the window starts within the
// screen's room, its scrolled texts scrolling; on a tall one, it shows all.
TEST(frmHelp, StartsWithinTheScreensRoom) {
  EnsureQtApp();
  frmHelp& help = frmHelp::Instance();
  help.close();
  frmHelp::Show();
  QCoreApplication::processEvents();
  const QRect room = help.screen()->availableGeometry();
  EXPECT_TRUE(room.contains(help.frameGeometry())) << room.height() << " " << help.height();
  if (help.FullHeight() + 30 < room.height()) {
    EXPECT_EQ(help.height(), help.FullHeight());
  } else {
    EXPECT_GT(help.ScrolledTexts().verticalScrollBar()->maximum(), 0);
  }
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
