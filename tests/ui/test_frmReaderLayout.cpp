#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "LayoutUnits.h"
#include "PageLabel.h"
#include "ReaderFixture.h"

namespace {

using namespace readertest;

// The laid-out controls under a parent that are shown: its direct children,
// without the splitter's drag outline (a rubber band drawn over the others).
std::vector<QWidget*> ShownControls(QWidget& parent) {
  std::vector<QWidget*> shown;
  for (QWidget* child : parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (!child->isHidden() && !child->inherits("QRubberBand")) shown.push_back(child);
  }
  return shown;
}

std::string Named(const QWidget* w) { return w->objectName().toStdString(); }

TEST_F(FrmReaderTest, AtTheLeastSizeNoControlOverlapsAndEveryCaptionIsWhole) {
  Start();
  const QFont platformFont = window->font();
  for (const qreal points : {platformFont.pointSizeF(), 12.0}) {
    SCOPED_TRACE(std::to_string(points) + " pt");
    QFont font = platformFont;
    font.setPointSizeF(points);
    window->setFont(font);
    // Every control that can be shown at once, shown.
    for (const char* name : {"cmdSave", "cmdSaveAs", "fraNavigation", "lblFirst", "lblPrev",
                             "lblNext", "lblLast", "lblPage"}) {
      Control<QWidget>(name)->show();
    }
    // The page label of the last page of a trend of 30,000,000 samples, and
    // the splitter dropped as far right as the list allows.
    Control<QLabel>("lblPage")->setText(PageLabelText(29'982'721, 30'000'000));
    window->SplitterDropped(Control<QWidget>("lstData"), window->ListRect().width - 1);
    window->resize(100, 60);
    const QSize least = window->LeastOuterSize();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->frameGeometry().size() == least; }, 5000))
        << window->width() << " x " << window->height();

    for (QWidget* parent : {static_cast<QWidget*>(window.get()), Control<QWidget>("fraFile"),
                            Control<QWidget>("fraNavigation")}) {
      const std::vector<QWidget*> shown = ShownControls(*parent);
      ASSERT_FALSE(shown.empty()) << Named(parent);
      for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_TRUE(parent->rect().contains(shown[i]->geometry()))
            << Named(shown[i]) << " leaves " << Named(parent);
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
          EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
              << Named(shown[i]) << " overlaps " << Named(shown[j]);
        }
        // A caption is whole when its text and the control's own margins fit.
        QString caption;
        if (auto* button = qobject_cast<QAbstractButton*>(shown[i])) caption = button->text();
        if (auto* label = qobject_cast<QLabel*>(shown[i])) caption = label->text();
        caption.remove(QLatin1Char('&'));
        if (!caption.isEmpty()) {
          const QFontMetrics metrics(shown[i]->font());
          EXPECT_GE(shown[i]->width(), metrics.horizontalAdvance(caption)) << Named(shown[i]);
          EXPECT_GE(shown[i]->height(), metrics.height()) << Named(shown[i]);
          if (qobject_cast<QCheckBox*>(shown[i]) || qobject_cast<QLabel*>(shown[i])) {
            EXPECT_GE(shown[i]->width(), shown[i]->sizeHint().width()) << Named(shown[i]);
          }
        }
      }
    }
    // Room for a path in the file box and for a few lines in the list.
    const QFontMetrics boxFont(Control<QLineEdit>("txtfile")->font());
    EXPECT_GE(Control<QLineEdit>("txtfile")->width(), 30 * boxFont.averageCharWidth());
    auto* list = Control<QListView>("lstData");
    EXPECT_GE(list->height(), 5 * QFontMetrics(list->font()).height());
  }
}

}  // namespace
