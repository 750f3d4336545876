/*
 * Shows lines of text in a list view, with columns aligned at tab stops. The model keeps all lines
 * in one string with their end offsets and sample numbers; lines may be appended unseen and become
 * rows only on a flush. QtSampleList defers that flush while the list is hidden and makes it up
 * before showing the list or searching it. The delegate paints the parts between tabs itself and
 * sizes all rows by the widest line the model has found.
 */
#include "QtSampleList.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QListView>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>

int SampleListModel::rowCount(const QModelIndex& parent) const {
  // Only published lines count as rows; appended ones stay unknown to the view until Flush.
  return parent.isValid() ? 0 : static_cast<int>(published_);
}

// A row starts where the one before it ends: with ends 2 and 5, row 1 is bytes 2 to 4. The row
// must be below the size of ends_, published or not, and the view holds only until text_ changes.
std::string_view SampleListModel::Bytes(std::size_t row) const {
  const std::size_t start = row == 0 ? 0 : ends_[row - 1];
  return std::string_view(text_).substr(start, ends_[row] - start);
}

QVariant SampleListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role == kSampleNumberRole) return QVariant::fromValue<qint64>(SampleNumber(index.row()));
  if (role != Qt::DisplayRole) return {};
  const std::string_view line = Bytes(static_cast<std::size_t>(index.row()));
  return QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
}

void SampleListModel::Clear() {
  beginResetModel();
  text_.clear();
  ends_.clear();
  numbers_.clear();
  published_ = 0;
  widest_ = 0;
  endResetModel();
}

// Hands over all lines, including those not yet flushed, and leaves the model empty; Restore takes
// them back.
SampleListModel::Lines SampleListModel::Take() {
  // Moved out first, then reset: nothing asks the model for rows in between.
  Lines lines{std::move(text_), std::move(ends_), std::move(numbers_)};
  Clear();
  return lines;
}

void SampleListModel::Restore(Lines lines) {
  Clear();
  text_ = std::move(lines.text);
  ends_ = std::move(lines.ends);
  numbers_ = std::move(lines.numbers);
  Flush();  // published as appended lines are, the widest found again
}

QString SampleListModel::WidestLine() const {
  return widest_ < published_ ? Line(static_cast<int>(widest_)) : QString();
}

// The ends count from the start of the passed text and are shifted to the stored text: with 10
// bytes stored, ends 3 and 7 become 13 and 17. Text beyond the last end is dropped, and a line
// without a sample number gets 0.
void SampleListModel::Append(std::string_view text, std::span<const uint32_t> ends,
                             std::span<const int32_t> sampleNumbers, bool deferred) {
  if (ends.empty()) return;
  const std::size_t at = text_.size();
  text_.append(text.substr(0, ends.back()));
  for (const uint32_t end : ends) ends_.push_back(at + end);
  for (std::size_t i = 0; i < ends.size(); ++i) {
    numbers_.push_back(i < sampleNumbers.size() ? sampleNumbers[i] : 0);
  }
  if (!deferred) Flush();
}

void SampleListModel::Flush() {
  if (published_ == ends_.size()) return;
  const std::size_t first = published_;
  // The row count may change only between this call and endInsertRows, so published_ is raised
  // after the new lines have been measured.
  beginInsertRows(QModelIndex(), static_cast<int>(first), static_cast<int>(ends_.size()) - 1);
  std::size_t widestSize = widest_ < first ? Bytes(widest_).size() : 0;
  for (std::size_t row = first; row < ends_.size(); ++row) {
    const std::size_t size = Bytes(row).size();
    // Width is judged by byte count, not by pixels, which spares measuring each line with the
    // font; on a tie the earlier line stays.
    if (row == 0 || size > widestSize) {
      widestSize = size;
      widest_ = row;
    }
  }
  published_ = ends_.size();
  endInsertRows();
}

QString SampleListModel::Line(int row) const {
  if (row < 0 || row >= Count()) return {};
  const std::string_view line = Bytes(static_cast<std::size_t>(row));
  return QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
}

int64_t SampleListModel::SampleNumber(int row) const {
  return row < 0 || row >= Count() ? 0 : numbers_[static_cast<std::size_t>(row)];
}

qreal DialogUnitPixels(const QFontMetricsF& metrics) {
  static const QString letters =
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // One horizontal dialog unit is a quarter of the average letter width: 52 letters taking 416
  // pixels average 8, which gives 2.
  return metrics.horizontalAdvance(letters) / static_cast<qreal>(letters.size()) / 4.0;
}

// Finds the first stop at least one blank past x. Beyond the last stop, the distance between the
// last two repeats: with stops 40 and 100, x 97 and blank 4, the wanted 101 moves to 160. A single
// stop repeats its own distance; without a usable distance, eight blanks serve.
qreal NextTabStop(const std::vector<qreal>& stops, qreal x, qreal blank) {
  const qreal wanted = x + blank;
  for (qreal stop : stops) {
    if (stop >= wanted) return stop;
  }
  const qreal last = stops.empty() ? 0 : stops.back();
  qreal interval = stops.size() >= 2 ? last - stops[stops.size() - 2] : last;
  if (interval <= 0) interval = 8 * blank;
  if (interval <= 0) return wanted;
  return last + std::ceil((wanted - last) / interval) * interval;
}

int LineHeight(const QFontMetricsF& metrics) {
  return static_cast<int>(std::ceil(metrics.height())) + 2;
}

TabbedLine LayOutTabs(const QString& line, const QFontMetricsF& metrics,
                      const std::vector<qreal>& stops) {
  const qreal blank = metrics.horizontalAdvance(QLatin1Char(' '));
  TabbedLine laid;
  qreal x = 0;
  const QStringList parts = line.split(QLatin1Char('\t'));
  for (qsizetype i = 0; i < parts.size(); ++i) {
    if (i > 0) x = NextTabStop(stops, x, blank);
    // One start per part, empty parts included; paint splits the same text at the same tabs and
    // relies on the counts matching.
    laid.starts.push_back(x);
    x += metrics.horizontalAdvance(parts[i]);
  }
  laid.width = x;
  return laid;
}

void TabStopDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  const QString text = opt.text;
  // With the text removed, the style draws just the background, selection and focus; the parts are
  // drawn over them below.
  opt.text.clear();
  const QWidget* widget = opt.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

  const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
  const QPalette::ColorGroup group =
      (opt.state & QStyle::State_Enabled)
          ? ((opt.state & QStyle::State_Active) ? QPalette::Normal : QPalette::Inactive)
          : QPalette::Disabled;
  const QPalette::ColorRole role =
      (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
  painter->save();
  painter->setFont(opt.font);
  painter->setPen(opt.palette.color(group, role));
  painter->setClipRect(textRect);
  const TabbedLine laid = LayOutTabs(text, QFontMetricsF(opt.font), tabStops_);
  const QStringList parts = text.split(QLatin1Char('\t'));
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const qreal left = textRect.left() + laid.starts[static_cast<std::size_t>(i)];
    // QRect::right() is the last pixel inside, hence the 1 added to reach the edge.
    painter->drawText(QRectF(left, textRect.top(), textRect.right() + 1 - left, textRect.height()),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, parts[i]);
  }
  painter->restore();
}

QSize TabStopDelegate::sizeHint(const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  // Rows share one size (uniform items); it must fit the widest line.
  if (const auto* model = qobject_cast<const SampleListModel*>(index.model())) {
    opt.text = model->WidestLine();
  }
  const QFontMetricsF metrics(opt.font);
  const qreal x = LayOutTabs(opt.text, metrics, tabStops_).width;
  const int margin = 2 * (opt.widget ? opt.widget->style() : QApplication::style())
                             ->pixelMetric(QStyle::PM_FocusFrameHMargin, &opt, opt.widget) +
                     2;
  // Adding 0.999 before the cast rounds a fractional width up, so 120.3 becomes 121.
  return {static_cast<int>(x + 0.999) + margin + 2, LineHeight(metrics)};
}

QtSampleList::QtSampleList(QListView* view)
    : view_(view), model_(new SampleListModel(view)), delegate_(new TabStopDelegate(view)) {
  view_->setModel(model_);
  view_->setItemDelegate(delegate_);
  view_->setUniformItemSizes(true);
  view_->setLayoutMode(QListView::SinglePass);
  // Lines are selected as in any list (Shift/Ctrl-click, Ctrl+A) and copied
  // as text with Ctrl+C or from the list's context menu.
  view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setWordWrap(false);
  auto* copy = new QAction(QStringLiteral("&Copy"), view_);
  copy->setObjectName(QStringLiteral("actCopyLines"));
  copy->setShortcut(QKeySequence::Copy);
  // The shortcut works only while the list has the focus, leaving Ctrl+C to other controls
  // elsewhere.
  copy->setShortcutContext(Qt::WidgetShortcut);
  QObject::connect(copy, &QAction::triggered, view_, [this] { CopySelection(); });
  auto* selectAll = new QAction(QStringLiteral("Select &All"), view_);
  selectAll->setObjectName(QStringLiteral("actSelectAllLines"));
  selectAll->setShortcut(QKeySequence::SelectAll);
  selectAll->setShortcutContext(Qt::WidgetShortcut);
  QObject::connect(selectAll, &QAction::triggered, view_, [this] { view_->selectAll(); });
  view_->addActions({copy, selectAll});
  view_->setContextMenuPolicy(Qt::ActionsContextMenu);
}

QString QtSampleList::SelectedText() const {
  QList<int> rows;
  for (const QModelIndex& index : view_->selectionModel()->selectedIndexes()) {
    rows.push_back(index.row());
  }
  // The selection reports its indexes in no promised order; sorting copies the lines as they are
  // listed.
  std::sort(rows.begin(), rows.end());
  QString text;
  for (int row : rows) {
    text += model_->Line(row);
    text += QLatin1Char('\n');
  }
  return text;
}

void QtSampleList::CopySelection() const {
  const QString text = SelectedText();
  // With nothing selected, the clipboard keeps its contents.
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

// Selects the first line whose number is at least sampleNo: among 5, 8 and 9, asking for 6 selects
// 8. A negative sampleNo searches from the end for the last line with a number above 0. If no line
// fits, the selection stays as it was.
bool QtSampleList::SelectSample(int64_t sampleNo) {
  model_->Flush();
  const int rows = model_->rowCount();
  for (int row = sampleNo < 0 ? rows - 1 : 0; row >= 0 && row < rows;
       row += sampleNo < 0 ? -1 : 1) {
    if (sampleNo < 0 ? model_->SampleNumber(row) > 0 : model_->SampleNumber(row) >= sampleNo) {
      const QModelIndex index = model_->index(row);
      view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
      view_->scrollTo(index, QAbstractItemView::PositionAtCenter);
      return true;
    }
  }
  return false;
}

int64_t QtSampleList::CurrentSample() const {
  const QModelIndex current = view_->currentIndex();
  // The result is 0 both without a current line and for a line that carries no sample number.
  return current.isValid() ? model_->SampleNumber(current.row()) : 0;
}

void QtSampleList::RestoreLines(SampleListModel::Lines lines, int64_t selected) {
  model_->Restore(std::move(lines));
  view_->setVisible(true);
  // A selected value of 0 or less restores the lines without selecting one.
  if (selected > 0) SelectSample(selected);
}

void QtSampleList::SetVisible(bool visible) {
  // Lines added while hidden become rows in one insertion, before the view is shown.
  if (visible) model_->Flush();
  view_->setVisible(visible);
}

// Asks whether the list itself was hidden, so one in a window not yet shown still counts as
// visible.
bool QtSampleList::Visible() const { return !view_->isHidden(); }

void QtSampleList::Clear() { model_->Clear(); }

void QtSampleList::AddItem(std::string_view line) {
  const auto end = static_cast<uint32_t>(line.size());
  model_->Append(line, std::span<const uint32_t>(&end, 1), {}, !Visible());
}

void QtSampleList::AddItems(std::string_view text, std::span<const uint32_t> ends,
                            std::span<const int32_t> sampleNumbers) {
  model_->Append(text, ends, sampleNumbers, !Visible());
}

void QtSampleList::SetListTabStops(const std::vector<int>& dialogUnits) {
  delegate_->SetTabStops({});
  const qreal unit = DialogUnitPixels(QFontMetricsF(view_->font()));
  std::vector<qreal> pixels;
  pixels.reserve(dialogUnits.size());
  // The pixels follow the view's font at this moment; after a font change the stops must be set
  // again.
  for (int du : dialogUnits) pixels.push_back(du * unit);
  delegate_->SetTabStops(std::move(pixels));
  // New stops change no model data, so the repaint has to be requested here.
  view_->viewport()->update();
}
