#pragma once

#include <QAbstractListModel>
#include <QFontMetricsF>
#include <QStringList>
#include <QStyledItemDelegate>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "SampleList.h"

class QListView;

// The lines of the sample list, kept end to end in one store of their Latin-1
// characters, each with the number of the sample it shows: a page of 32,768
// lines costs three growing buffers, not a string each, and a row's text is
// made when the view asks for it. Lines appended
// while the list is hidden are held back and handed to the view in one
// insertion when it is shown again, not in 32,768.
class SampleListModel : public QAbstractListModel {
  Q_OBJECT

 public:
  using QAbstractListModel::QAbstractListModel;

  // data() of this role is the row's sample number (0: a line of no sample).
  static constexpr int kSampleNumberRole = Qt::UserRole;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  void Clear();
  // The lines, taken out (the model is left empty) and put back: a listing
  // that fails gives the page it replaced back.
  struct Lines {
    std::string text;
    std::vector<std::size_t> ends;
    std::vector<int32_t> numbers;
  };
  Lines Take();
  void Restore(Lines lines);
  // Appends Latin-1 lines end to end in text, line i ending at ends[i] and
  // showing sample sampleNumbers[i] (as SampleList::AddItems; an empty span:
  // lines of no sample); published at once unless deferred.
  void Append(std::string_view text, std::span<const uint32_t> ends,
              std::span<const int32_t> sampleNumbers, bool deferred);
  void Flush();  // publishes the deferred lines
  int Count() const { return static_cast<int>(ends_.size()); }
  QString Line(int row) const;
  int64_t SampleNumber(int row) const;  // 0 for a line of no sample or no row
  // The published line with the most characters: the view sizes every row
  // (and so its horizontal scroll range) by it.
  QString WidestLine() const;

 private:
  std::string_view Bytes(std::size_t row) const;

  std::string text_;
  std::vector<std::size_t> ends_;  // of every line, published or not
  std::vector<int32_t> numbers_;   // the sample number of every line
  std::size_t published_ = 0;      // the rows the view knows
  std::size_t widest_ = 0;         // a published row, when there is one
};

// A horizontal dialog unit of the font in pixels: a quarter of its average
// character width, measured as dialog units are defined, over the 26 capital
// and 26 small letters.
qreal DialogUnitPixels(const QFontMetricsF& metrics);

// Where a tab moves a line's text on from x: the first stop at least one
// blank's width beyond x, so that a column never touches the text before it;
// past the last stop, further stops follow at the last interval (at 8 blanks
// when there are no stops).
qreal NextTabStop(const std::vector<qreal>& stops, qreal x, qreal blank);

// The height of one list line in pixels: the font's height and a pixel above
// and below.
int LineHeight(const QFontMetricsF& metrics);

// The left edge of each tab-separated part of a line, and the line's width.
struct TabbedLine {
  std::vector<qreal> starts;
  qreal width = 0;
};
TabbedLine LayOutTabs(const QString& line, const QFontMetricsF& metrics,
                      const std::vector<qreal>& stops);

// Paints a list line with tab stops at fixed pixel positions from the text's
// left edge.
class TabStopDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void SetTabStops(std::vector<qreal> pixels) { tabStops_ = std::move(pixels); }
  const std::vector<qreal>& TabStops() const { return tabStops_; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  std::vector<qreal> tabStops_;
};

// The viewer's sample list (lstData) as the listing engine sees it.
class QtSampleList : public SampleList {
 public:
  // The view gets the model and the delegate; it stays owned by its parent.
  explicit QtSampleList(QListView* view);

  void SetVisible(bool visible) override;
  bool Visible() const override;
  void Clear() override;
  void AddItem(std::string_view line) override;
  void AddItems(std::string_view text, std::span<const uint32_t> ends,
                std::span<const int32_t> sampleNumbers) override;

  int Count() const { return model_->Count(); }
  QString Item(int row) const { return model_->Line(row); }
  // The sample line `row` shows, 0 for none.
  int64_t SampleNumber(int row) const { return model_->SampleNumber(row); }

  // The selected lines in list order, each ended by a line feed: what Copy
  // (Ctrl+C or the list's context menu) puts on the clipboard.
  QString SelectedText() const;
  void CopySelection() const;
  // Selects the first line whose sample number is `sampleNo` or more (-1: the
  // last line of a sample), makes it current and scrolls it into the middle;
  // false when no line qualifies.
  bool SelectSample(int64_t sampleNo);
  // The sample of the current line, 0 when there is none.
  int64_t CurrentSample() const;
  // The lines shown, taken out and put back (SampleListModel::Take); put back
  // they are shown, with the line of sample `selected` current (0: none).
  SampleListModel::Lines TakeLines() { return model_->Take(); }
  void RestoreLines(SampleListModel::Lines lines, int64_t selected);

  // Clears the tab stops, then sets exactly the given ones, in dialog units
  // of the list's font (DialogUnitPixels).
  void SetListTabStops(const std::vector<int>& dialogUnits);
  const std::vector<qreal>& TabStopPixels() const { return delegate_->TabStops(); }

 private:
  QListView* view_;
  SampleListModel* model_;
  TabStopDelegate* delegate_;
};
