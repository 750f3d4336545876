#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "QtTestApp.h"
#include "frmStatusBar.h"

namespace {

const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kWhite = qRgb(255, 255, 255);

class StatusBarTest : public ::testing::Test {
 protected:
  QApplication& app = EnsureQtApp();  // before the window
  frmStatusBar window;

  const QImage& Bar() const { return window.BarImage(); }
  QRgb Pixel(int x, int y) const { return Bar().pixel(x, y) | 0xff000000u; }

  // Counts the pixels of a column range that are of the given colour.
  int Count(int fromX, int toX, QRgb colour) const {
    int n = 0;
    for (int x = fromX; x < toX; ++x)
      for (int y = 0; y < Bar().height(); ++y) n += Pixel(x, y) == colour;
    return n;
  }
  // The columns that hold at least one pixel of the given colour.
  std::pair<int, int> Extent(QRgb colour) const {
    int first = -1, last = -1;
    for (int x = 0; x < Bar().width(); ++x)
      if (Count(x, x + 1, colour) > 0) {
        if (first < 0) first = x;
        last = x;
      }
    return {first, last};
  }
  // A row that no glyph touches shows the fill alone.
  int BlueInCleanRow() const {
    for (int y = Bar().height() - 1; y >= 0; --y) {
      int blue = 0;
      bool clean = true;
      for (int x = 0; x < Bar().width(); ++x) {
        const bool isBlue = Pixel(x, y) == kBlue;
        if (isBlue && blue != x) clean = false;  // blue after a white pixel
        blue += isBlue;
      }
      if (clean) return blue;
    }
    return -1;
  }
  int32_t Update(int32_t percent) {
    int32_t cancel = -1;
    window.Update(percent, cancel);
    return cancel;
  }
};

TEST_F(StatusBarTest, BarHoldsOnlyBackgroundAndForegroundColours) {
  for (int percent : {0, 37, 50, 100}) {
    Update(percent);
    const int all = Bar().width() * Bar().height();
    EXPECT_EQ(Count(0, Bar().width(), kBlue) + Count(0, Bar().width(), kWhite), all) << percent;
  }
}

TEST_F(StatusBarTest, PercentIsClampedAndShownAsText) {
  struct Case {
    int32_t percent;
    QRgb textColour;  // the digits: blue on an empty bar, white on a full one
    QRgb fill;
  };
  for (const Case& c : {Case{-5, kBlue, kWhite}, Case{250, kWhite, kBlue}}) {
    SCOPED_TRACE(c.percent);
    Update(c.percent);
    EXPECT_EQ(BlueInCleanRow(), c.fill == kBlue ? Bar().width() : 0);
    // The text sits about the middle of the bar; everything else is fill.
    const auto [first, last] = Extent(c.textColour);
    ASSERT_GE(first, 0) << "no text drawn";
    const double middle = (first + last + 1) / 2.0;
    EXPECT_NEAR(middle, Bar().width() / 2.0, Bar().width() * 0.03);
    EXPECT_EQ(Count(0, first, c.fill), first * Bar().height());
    EXPECT_EQ(Count(last + 1, Bar().width(), c.fill), (Bar().width() - last - 1) * Bar().height());
  }
  // "0%" is narrower than "100%".
  Update(-5);
  const auto zero = Extent(kBlue);
  Update(250);
  const auto hundred = Extent(kWhite);
  EXPECT_LT(zero.second - zero.first, hundred.second - hundred.first);
}

TEST_F(StatusBarTest, HalfBarShowsDigitsWhiteInsideAndBlueOutside) {
  Update(50);
  const int w = Bar().width();
  const int half = w / 2;
  const int blue = BlueInCleanRow();
  ASSERT_GE(blue, 0) << "every row is touched by the text";
  EXPECT_LE(std::abs(blue - w / 2.0), 0.5);
  // Left of the middle the digits are white on blue; right of it blue on white.
  EXPECT_GT(Count(0, half, kWhite), 0);
  EXPECT_GT(Count(half + 1, w, kBlue), 0);
  EXPECT_EQ(Count(0, 1, kBlue), Bar().height());
  EXPECT_EQ(Count(w - 1, w, kWhite), Bar().height());
  // Only the glyphs change colour, not the fill around them.
  EXPECT_LT(Count(0, half, kWhite), half * Bar().height() / 2);
  EXPECT_LT(Count(half + 1, w, kBlue), (w - half - 1) * Bar().height() / 2);
}

TEST_F(StatusBarTest, CancelClickIsReturnedByTheNextUpdateOnly) {
  window.Show();
  Update(10);
  QTest::mouseClick(&window.CancelButton(), Qt::LeftButton);
  EXPECT_EQ(Update(20), 2);
  EXPECT_EQ(Update(30), 1);
  window.Hide();
}

TEST_F(StatusBarTest, CancelBeforeTheFirstUpdateIsReturned) {
  EXPECT_EQ(window.CancelState, 0);
  window.Show();
  QTest::mouseClick(&window.CancelButton(), Qt::LeftButton);
  EXPECT_EQ(Update(0), 2);
  window.Hide();
}

TEST_F(StatusBarTest, TextsCaptionAndVisibility) {
  EXPECT_EQ(window.Title(), "Halvex Korvane");
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Halvex Korvane"));
  EXPECT_EQ(window.Line(0).text(), QStringLiteral("Operation in progress..."));
  window.SetText(1, "Reading \xB5s <b>file</b>");
  EXPECT_EQ(window.Text(1), "Reading \xB5s <b>file</b>");
  EXPECT_EQ(window.Line(1).text(), QStringLiteral("Reading \u00B5s <b>file</b>"));
  EXPECT_EQ(window.Line(1).textFormat(), Qt::PlainText);

  EXPECT_FALSE(window.Visible());
  window.Show();
  EXPECT_TRUE(window.Visible());
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::Tool));
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
  EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMinMaxButtonsHint));
  window.Hide();
  EXPECT_FALSE(window.Visible());
}

TEST(StatusBarInstance, OneWindowForTheProgramsLife) {
  EnsureQtApp();
  frmStatusBar& first = frmStatusBar::Instance();
  first.SetText(2, "kept");
  EXPECT_EQ(&frmStatusBar::Instance(), &first);
  EXPECT_EQ(frmStatusBar::Instance().Text(2), "kept");
  first.SetText(2, "");
}

}  // namespace
