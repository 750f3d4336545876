#include "QtSampleList.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QListView>
#include <QPainter>
#include <QTextOption>
#include <utility>

int SampleListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant SampleListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
  return lines_[static_cast<std::size_t>(index.row())];
}

void SampleListModel::Clear() {
  beginResetModel();
  lines_.clear();
  pending_.clear();
  widest_ = 0;
  endResetModel();
}

void SampleListModel::Track(std::size_t row) {
  if (widest_ >= lines_.size() || lines_[row].size() > lines_[widest_].size()) widest_ = row;
}

QString SampleListModel::WidestLine() const {
  return widest_ < lines_.size() ? lines_[widest_] : QString();
}

void SampleListModel::Append(QString line, bool deferred) {
  if (deferred) {
    pending_.push_back(std::move(line));
    return;
  }
  Flush();
  const int row = rowCount();
  beginInsertRows(QModelIndex(), row, row);
  lines_.push_back(std::move(line));
  Track(lines_.size() - 1);
  endInsertRows();
}

void SampleListModel::Flush() {
  if (pending_.empty()) return;
  const int first = rowCount();
  beginInsertRows(QModelIndex(), first, first + static_cast<int>(pending_.size()) - 1);
  std::size_t widest = widest_ < lines_.size() ? widest_ : lines_.size();
  qsizetype widestSize = widest < lines_.size() ? lines_[widest].size() : -1;
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    if (pending_[i].size() > widestSize) {
      widestSize = pending_[i].size();
      widest = lines_.size() + i;
    }
  }
  widest_ = widest;
  if (lines_.empty()) {
    lines_.swap(pending_);
  } else {
    lines_.insert(lines_.end(), std::make_move_iterator(pending_.begin()),
                  std::make_move_iterator(pending_.end()));
    pending_.clear();
  }
  endInsertRows();
}

QString SampleListModel::Line(int row) const {
  if (row < 0 || row >= Count()) return {};
  const auto r = static_cast<std::size_t>(row);
  return r < lines_.size() ? lines_[r] : pending_[r - lines_.size()];
}

namespace {

QTextOption LineOption(const std::vector<qreal>& tabStops) {
  QTextOption option(Qt::AlignLeft | Qt::AlignVCenter);
  option.setWrapMode(QTextOption::NoWrap);
  option.setTabArray(QList<qreal>(tabStops.begin(), tabStops.end()));
  return option;
}

}  // namespace

void TabStopDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  const QString text = opt.text;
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
  painter->drawText(QRectF(textRect), text, LineOption(tabStops_));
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
  // Width of the line as painted: each tab moves to the next stop beyond the
  // text so far, past the last stop by the font's default tab distance.
  const qreal defaultTab = 8 * metrics.horizontalAdvance(QLatin1Char(' '));
  qreal x = 0;
  const QStringList parts = opt.text.split(QLatin1Char('\t'));
  for (qsizetype i = 0; i < parts.size(); ++i) {
    x += metrics.horizontalAdvance(parts[i]);
    if (i + 1 == parts.size()) break;
    qreal next = -1;
    for (qreal stop : tabStops_) {
      if (stop > x) {
        next = stop;
        break;
      }
    }
    x = next >= 0 ? next : (static_cast<int>(x / defaultTab) + 1) * defaultTab;
  }
  const int margin = 2 * (opt.widget ? opt.widget->style() : QApplication::style())
                             ->pixelMetric(QStyle::PM_FocusFrameHMargin, &opt, opt.widget) +
                     2;
  return {static_cast<int>(x + 0.999) + margin + 2, static_cast<int>(metrics.height() + 0.999) + 2};
}

QtSampleList::QtSampleList(QListView* view)
    : view_(view), model_(new SampleListModel(view)), delegate_(new TabStopDelegate(view)) {
  view_->setModel(model_);
  view_->setItemDelegate(delegate_);
  view_->setUniformItemSizes(true);
  view_->setLayoutMode(QListView::SinglePass);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setWordWrap(false);
}

void QtSampleList::SetVisible(bool visible) {
  if (visible) model_->Flush();
  view_->setVisible(visible);
}

bool QtSampleList::Visible() const { return !view_->isHidden(); }

void QtSampleList::Clear() { model_->Clear(); }

void QtSampleList::AddItem(std::string_view line) {
  model_->Append(QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size())), !Visible());
}

void QtSampleList::SetListTabStops(const std::vector<int>& dialogUnits) {
  delegate_->SetTabStops({});
  const qreal unit = QFontMetricsF(view_->font()).averageCharWidth() / 4.0;
  std::vector<qreal> pixels;
  pixels.reserve(dialogUnits.size());
  for (int du : dialogUnits) pixels.push_back(du * unit);
  delegate_->SetTabStops(std::move(pixels));
  view_->viewport()->update();
}
