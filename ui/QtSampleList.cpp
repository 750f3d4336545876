#include "QtSampleList.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QListView>
#include <QPainter>
#include <cmath>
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

qreal DialogUnitPixels(const QFontMetricsF& metrics) {
  static const QString letters =
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  return metrics.horizontalAdvance(letters) / letters.size() / 4.0;
}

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

TabbedLine LayOutTabs(const QString& line, const QFontMetricsF& metrics,
                      const std::vector<qreal>& stops) {
  const qreal blank = metrics.horizontalAdvance(QLatin1Char(' '));
  TabbedLine laid;
  qreal x = 0;
  const QStringList parts = line.split(QLatin1Char('\t'));
  for (qsizetype i = 0; i < parts.size(); ++i) {
    if (i > 0) x = NextTabStop(stops, x, blank);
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
  const qreal unit = DialogUnitPixels(QFontMetricsF(view_->font()));
  std::vector<qreal> pixels;
  pixels.reserve(dialogUnits.size());
  for (int du : dialogUnits) pixels.push_back(du * unit);
  delegate_->SetTabStops(std::move(pixels));
  view_->viewport()->update();
}
