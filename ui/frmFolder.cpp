/*
 * Fills a table with one row per trend of a folder while the window stays responsive. ShowFolder
 * puts the paths in pending_ and starts a zero-interval timer; each timeout runs ReadSome, which
 * appends rows to model_ and advances next_ until the list is used up. The table shows proxy_,
 * which sorts and filters model_, so row numbers taken from the table are proxy rows and PathAt
 * must look them up there. Opening and adding only emit signals that carry paths; no trend is
 * opened here.
 */
#include "frmFolder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "FileTools.h"
#include "IsoTimeText.h"
#include "MessageSink.h"
#include "TrendCatalog.h"

namespace {

// Reading goes on for this long before the window system gets a turn.
constexpr qint64 kReadSliceMillis = 30;

constexpr const char* kHeaders[] = {"Name", "Title",   "Units", "Kind",    "Period (ms)", "First",
                                    "Last", "Samples", "Files", "Missing", "Problem"};
// Compares the counts only: the order of the headers must be kept in step with the Column enum by
// hand.
static_assert(std::size(kHeaders) == frmFolder::kColumns);

QString Latin1(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// No time gives an empty cell. The writer returns the end of what it wrote, so the difference is
// the length and no terminating zero is needed.
QString TimeText(const std::optional<int64_t>& ticks) {
  if (!ticks) return {};
  char text[kIsoTimeTextSize];
  return QString::fromLatin1(text, WriteIsoTimeText(text, *ticks) - text);
}

QStandardItem* NumberItem(qlonglong n) {
  auto* item = new QStandardItem;
  item->setData(n, Qt::DisplayRole);  // numbers sort as numbers
  return item;
}

// The cells must come in the order of frmFolder::Column. An absent period still gets an empty
// item, so the cells after it keep their columns.
QList<QStandardItem*> RowOf(const CatalogEntry& e) {
  QList<QStandardItem*> row;
  auto* name = new QStandardItem(QFile::decodeName(QByteArray::fromStdString(FileNameOf(e.path))));
  // PathAt returns these bytes. The path is kept undecoded because a name that doesn't decode
  // cleanly could not be turned back from the text shown.
  name->setData(QByteArray::fromStdString(e.path), Qt::UserRole);
  name->setToolTip(QFile::decodeName(QByteArray::fromStdString(e.path)));
  row << name << new QStandardItem(Latin1(e.title)) << new QStandardItem(Latin1(e.units))
      << new QStandardItem(QString::fromStdString(e.kind))
      << (e.periodMs ? NumberItem(*e.periodMs) : new QStandardItem)
      << new QStandardItem(TimeText(e.firstTicks)) << new QStandardItem(TimeText(e.lastTicks))
      << NumberItem(e.samples) << NumberItem(e.files) << NumberItem(e.missing)
      << new QStandardItem(Latin1(e.problem).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
  // An editable cell would start an editor on the double-click that opens the trend.
  for (QStandardItem* item : row) item->setEditable(false);
  return row;
}

}  // namespace

void CatalogFilterModel::SetText(const QString& text) {
  text_ = text;
  invalidateFilter();
}

bool CatalogFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  if (text_.isEmpty()) return true;
  // The text must lie within a single cell; it isn't matched across two columns. The row is one of
  // the source model's, so the cells are read from there and not through the proxy.
  for (int column : {frmFolder::kName, frmFolder::kTitle, frmFolder::kUnits}) {
    const QString cell = sourceModel()->index(sourceRow, column, sourceParent).data().toString();
    if (cell.contains(text_, Qt::CaseInsensitive)) return true;
  }
  return false;
}

frmFolder::frmFolder(QWidget* parent)
    : QDialog(parent),
      model_(new QStandardItemModel(0, kColumns, this)),
      proxy_(new CatalogFilterModel(this)),
      table_(new QTableView(this)),
      filter_(new QLineEdit(this)),
      status_(new QLabel(this)),
      addButton_(new QPushButton(QStringLiteral("&Add to Chart"), this)) {
  setObjectName(QStringLiteral("frmFolder"));
  setWindowTitle(QStringLiteral("Open Folder"));
  for (int c = 0; c < kColumns; ++c) {
    model_->setHorizontalHeaderItem(c, new QStandardItem(QString::fromLatin1(kHeaders[c])));
  }
  proxy_->setSourceModel(model_);
  proxy_->setSortCaseSensitivity(Qt::CaseInsensitive);
  table_->setObjectName(QStringLiteral("tblTrends"));
  table_->setModel(proxy_);
  table_->setSortingEnabled(true);
  // The proxy keeps this order as rows are appended, so a trend read late still lands at its
  // sorted place.
  table_->sortByColumn(kName, Qt::AscendingOrder);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->installEventFilter(this);
  filter_->setObjectName(QStringLiteral("txtFilter"));
  filter_->setPlaceholderText(QStringLiteral("Filter by name, title or units"));
  filter_->setClearButtonEnabled(true);
  status_->setObjectName(QStringLiteral("lblStatus"));
  addButton_->setObjectName(QStringLiteral("cmdAddSelectedToChart"));
  auto* open = new QPushButton(QStringLiteral("&Open"), this);
  open->setObjectName(QStringLiteral("cmdOpenTrend"));

  // Enter in the filter box opens the current trend, as it does in the table.
  open->setDefault(true);
  // Buttons in a dialog are auto-default, and one with the focus would take Enter from Open.
  addButton_->setAutoDefault(false);
  auto* filterLabel = new QLabel(QStringLiteral("F&ilter:"), this);
  filterLabel->setBuddy(filter_);
  auto* top = new QHBoxLayout;
  top->addWidget(filterLabel);
  top->addWidget(filter_, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(status_, 1);
  bottom->addWidget(open);
  bottom->addWidget(addButton_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(table_, 1);
  layout->addLayout(bottom);
  resize(900, 500);

  connect(filter_, &QLineEdit::textChanged, proxy_, &CatalogFilterModel::SetText);
  connect(table_, &QTableView::doubleClicked, this, [this] { OpenCurrent(); });
  connect(open, &QPushButton::clicked, this, [this] { OpenCurrent(); });
  connect(addButton_, &QPushButton::clicked, this, [this] {
    const std::vector<std::string> paths = SelectedPaths();
    if (!paths.empty()) emit AddToChartRequested(paths);
  });
  // With an interval of 0 the timer fires whenever the event loop has handled its waiting events,
  // so input and painting come between two slices.
  reader_.setInterval(0);
  connect(&reader_, &QTimer::timeout, this, [this] { ReadSome(); });
}

void frmFolder::ShowFolder(const std::string& folder) {
  folder_ = folder;
  // Removes the rows but keeps the headers, which clear() would drop.
  model_->removeRows(0, model_->rowCount());
  pending_ = CatalogTrendPaths({folder}, false);
  // Starting over here also abandons a listing still under way. With no trends found, the timer
  // fires once and ReadSome goes straight to its final status, "0 trends".
  next_ = 0;
  setWindowTitle(QStringLiteral("Open Folder - ") +
                 QFile::decodeName(QByteArray::fromStdString(folder)));
  status_->setText(QStringLiteral("Reading %1 trends...").arg(pending_.size()));
  reader_.start();
}

// The clock is checked before each read, never during one, so a slice can overrun: with reads of
// 12 ms, they start at 0, 12 and 24 ms and the slice ends at 36.
void frmFolder::ReadSome() {
  QElapsedTimer clock;
  clock.start();
  // The messages of the readers go into the rows, never into message boxes.
  while (next_ < pending_.size() && clock.elapsed() < kReadSliceMillis) {
    model_->appendRow(RowOf(ReadCatalogEntry(pending_[next_++])));
  }
  if (Reading()) {
    status_->setText(QStringLiteral("Reading: %1 of %2 trends").arg(next_).arg(pending_.size()));
    return;
  }
  reader_.stop();
  status_->setText(QStringLiteral("%1 trends").arg(pending_.size()));
  // Widths are fitted once, when all rows are in. The last column, Problem, is left out because it
  // stretches over the remaining width.
  for (int c = 0; c < kProblem; ++c) table_->resizeColumnToContents(c);
}

std::string frmFolder::PathAt(int row) const {
  // A row outside the table gives an invalid index and so an empty path.
  return proxy_->index(row, kName).data(Qt::UserRole).toByteArray().toStdString();
}

std::vector<std::string> frmFolder::SelectedPaths() const {
  QModelIndexList rows = table_->selectionModel()->selectedRows(kName);
  // The selection model doesn't promise row order, so the rows are sorted to follow the table.
  std::sort(rows.begin(), rows.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  std::vector<std::string> paths;
  for (const QModelIndex& index : rows) paths.push_back(PathAt(index.row()));
  return paths;
}

void frmFolder::OpenCurrent() {
  // Goes by the current cell, not the selection: with several rows selected, one trend opens.
  const QModelIndex current = table_->currentIndex();
  if (current.isValid()) emit OpenRequested(PathAt(current.row()));
}

bool frmFolder::eventFilter(QObject* watched, QEvent* event) {
  if (watched == table_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      OpenCurrent();
      // Consumes the key. Passed on, it would reach the dialog, whose default button would open
      // the trend a second time.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
