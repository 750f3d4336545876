#pragma once

// Open Folder: the catalogue of a folder's trends as a table, filled as the
// trends are read, sortable by any column and filtered by a text over name,
// title and units. Enter or a double-click asks to open a trend; Add to Chart
// asks to add the selected ones to the chart.

#include <QDialog>
#include <QSortFilterProxyModel>
#include <QTimer>
#include <cstddef>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

// Rows whose name, title or units hold the filter text, in any case.
class CatalogFilterModel : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  void SetText(const QString& text);

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

 private:
  QString text_;
};

class frmFolder : public QDialog {
  Q_OBJECT

 public:
  // The table's columns, in order.
  enum Column {
    kName,
    kTitle,
    kUnits,
    kKind,
    kPeriod,
    kFirst,
    kLast,
    kSamples,
    kFiles,
    kMissing,
    kProblem,
    kColumns
  };

  explicit frmFolder(QWidget* parent = nullptr);

  // Lists the trends of `folder` (bytes, as the file system names it),
  // replacing what was listed; the rows come in as they are read.
  void ShowFolder(const std::string& folder);
  const std::string& Folder() const { return folder_; }
  // True until every trend of the folder is in the table.
  bool Reading() const { return next_ < pending_.size(); }

  QTableView* Table() const { return table_; }
  QLineEdit* FilterBox() const { return filter_; }
  QAbstractItemModel* Rows() const { return proxy_; }
  // The trend of a row of the table as shown (sorted and filtered).
  std::string PathAt(int row) const;
  // The trends of the selected rows, in the order shown.
  std::vector<std::string> SelectedPaths() const;

 signals:
  void OpenRequested(const std::string& path);
  void AddToChartRequested(const std::vector<std::string>& paths);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Reads trends for a moment and adds their rows, then lets the window
  // system run until the next turn.
  void ReadSome();
  void OpenCurrent();

  QStandardItemModel* model_;
  CatalogFilterModel* proxy_;
  QTableView* table_;
  QLineEdit* filter_;
  QLabel* status_;
  QPushButton* addButton_;
  QTimer reader_;
  std::string folder_;
  std::vector<std::string> pending_;
  std::size_t next_ = 0;
};
