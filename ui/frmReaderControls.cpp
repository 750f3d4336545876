// The main window's controls, made by area: the file area (the box and its
// commands), the panes (report, splitter, list, chart), the page controls
// under the list, and what each command does when used.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRubberBand>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <algorithm>

#include "ChartPane.h"
#include "ReaderCommands.h"
#include "frmReader.h"

namespace {

// The window's outer size at start, and the part of it that borders and caption
// take until the window system tells the real frame.
constexpr float kStartOuterWidth = 11520;
constexpr float kStartOuterHeight = 7830;
constexpr float kFrameAllowanceWidth = 120;
constexpr float kFrameAllowanceHeight = 375;
// The chart pane's height at first: room for a legend and two value axes of
// several labels each (it shrinks to its least when the window is small).
constexpr float kChartStartHeight = 2 * frmReader::kChartMinHeight;

QFont ReportFont() {
  QFont font(QStringLiteral("Courier New"));
  font.setPointSizeF(9.75);
  font.setStyleHint(QFont::TypeWriter);
  if (!QFontInfo(font).fixedPitch()) {
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(9.75);
  }
  return font;
}

QFont PageControlFont(const QFont& windowFont) {
  QFont font = windowFont;
  font.setPointSizeF(9.75);
  return font;
}

template <class Control>
Control* Named(Control* control, const char* objectName) {
  control->setObjectName(QString::fromLatin1(objectName));
  return control;
}

}  // namespace

void frmReader::CreateControls() {
  rects_ = kStartRects;
  chartHeight_ = kChartStartHeight;
  CreateFileArea();
  CreatePanes();
  CreatePageControls();
  ConnectCommands();
  FitControlsToFont();
  // The window's start size; the inner part is what the controls are laid in.
  resize(LayoutToPixelsX(*this, kStartOuterWidth - kFrameAllowanceWidth),
         LayoutToPixelsY(*this, kStartOuterHeight - kFrameAllowanceHeight));
}

void frmReader::CreateFileArea() {
  fileFrame_ = Named(new QFrame(this), "fraFile");
  fileFrame_->setFrameShape(QFrame::StyledPanel);
  fileLabel_ = Named(new QLabel(QStringLiteral("Trend File:"), fileFrame_), "Label1");
  fileBox_ = Named(new QLineEdit(fileFrame_), "txtfile");

  // The recent files drop down from the file box's own arrow (or Alt+Down).
  recentMenu_ = Named(new QMenu(this), "mnuRecent");
  QAction* recent =
      fileBox_->addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
  recent->setObjectName(QStringLiteral("actRecent"));
  recent->setToolTip(QStringLiteral("Recent files (Alt+Down)"));
  connect(recent, &QAction::triggered, this, [this] { ShowRecentMenu(); });

  openButton_ = Named(new QPushButton(QStringLiteral("&Open..."), fileFrame_), "cmdOpen");
  openButton_->setDefault(true);

  showDataBox_ = Named(new QCheckBox(QStringLiteral("&Show Data"), fileFrame_), "chkShowData");
  showDataBox_->setChecked(true);
  hideInvalidBox_ =
      Named(new QCheckBox(QStringLiteral("Hide &Invalid Samples"), fileFrame_), "chkHideInvalid");
  hideInvalidBox_->setChecked(true);
  chartBox_ = Named(new QCheckBox(QStringLiteral("&Chart"), fileFrame_), "chkChart");
  addToChartButton_ =
      Named(new QPushButton(QStringLiteral("A&dd to Chart..."), fileFrame_), "cmdAddToChart");
  addToChartButton_->setToolTip(
      QStringLiteral("Adds another history or data file's series to the chart"));

  saveButton_ = Named(new QPushButton(QStringLiteral("&Save"), fileFrame_), "cmdSave");
  saveButton_->hide();
  // Beside Save, shown with it.
  saveAsButton_ = Named(new QPushButton(QStringLiteral("Save &As..."), fileFrame_), "cmdSaveAs");
  saveAsButton_->hide();
  saveAsKey_ = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), this);
  // Esc while a listing or an export runs is the progress window's Cancel:
  // that window never takes the focus, so its button cannot have the key.
  cancelKey_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  cancelKey_->setEnabled(false);

  helpButton_ = Named(new QPushButton(QStringLiteral("&Help"), fileFrame_), "cmdHelp");
}

void frmReader::CreatePanes() {
  reportPane_ = Named(new QPlainTextEdit(this), "rtfDescription");
  reportPane_->setFont(ReportFont());
  reportPane_->setReadOnly(true);

  splitter_ = Named(new QWidget(this), "picSplitter");
  splitter_->setCursor(Qt::SplitHCursor);
  splitter_->installEventFilter(this);
  splitterOutline_ = new QRubberBand(QRubberBand::Line, this);
  splitterOutline_->hide();

  sampleView_ = Named(new QListView(this), "lstData");
  sampleList_ = std::make_unique<QtSampleList>(sampleView_);

  chartPane_ = new ChartPane(progress_, messages_, this);
  chartPane_->hide();
  // A double-click on the chart reaches the window too, to cancel the click
  // that came first.
  chartPane_->View().installEventFilter(this);
  chartClick_ = new QTimer(this);
  chartClick_->setSingleShot(true);
}

void frmReader::CreatePageControls() {
  pageControls_ = Named(new QWidget(this), "fraNavigation");
  pageControls_->hide();

  // Where the listed page lies in the file, beside the page controls.
  pageLabel_ = Named(new QLabel(this), "lblPage");
  pageLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  pageLabel_->hide();

  struct PageControl {
    ClickableLabel** label;
    const char* name;
    const char* caption;
    const char* toolTip;
    UnitRect rect;
  };
  const PageControl pageControls[] = {
      {&firstPage_, "lblFirst", "|<", "First page of samples", {0, 0, 150, 240}},
      {&previousPage_, "lblPrev", "<", "Previous page of samples", {240, 0, 105, 240}},
      {&nextPage_, "lblNext", ">", "Next page of samples", {480, 0, 105, 240}},
      {&lastPage_, "lblLast", ">|", "Last page of samples", {720, 0, 150, 240}},
  };
  for (const PageControl& pc : pageControls) {
    auto* label =
        Named(new ClickableLabel(QString::fromLatin1(pc.caption), pageControls_), pc.name);
    label->setToolTip(QString::fromLatin1(pc.toolTip));
    label->setFont(PageControlFont(font()));
    label->setCursor(Qt::PointingHandCursor);
    PlaceInLayoutUnits(*label, pc.rect);
    // Sized to its text, as the caption's font asks, never smaller than laid out.
    label->resize(label->size().expandedTo(label->sizeHint()));
    label->hide();
    *pc.label = label;
  }
}

void frmReader::ConnectCommands() {
  connect(openButton_, &QPushButton::clicked, this, [this] { OnOpen(); });
  connect(saveButton_, &QPushButton::clicked, this, [this] { OnSave(); });
  connect(saveAsButton_, &QPushButton::clicked, this, [this] { OnSaveAs(); });
  connect(cancelKey_, &QShortcut::activated, this, [this] { CancelRunningCommand(progress_); });
  connect(saveAsKey_, &QShortcut::activated, this, [this] {
    if (!saveAsButton_->isHidden()) OnSaveAs();
  });
  connect(helpButton_, &QPushButton::clicked, this, [this] { OnHelp(); });
  connect(showDataBox_, &QCheckBox::toggled, this, [this] {
    OnShowData();
    ListAgain();
  });
  connect(hideInvalidBox_, &QCheckBox::toggled, this, [this] { ListAgain(); });
  connect(chartBox_, &QCheckBox::toggled, this, [this] { OnChart(); });
  connect(addToChartButton_, &QPushButton::clicked, this, [this] { OnAddToChart(); });

  connect(chartPane_, &ChartPane::SampleClicked, this, [this](int64_t n) {
    clickedSample_ = n;
    chartClick_->start(QApplication::doubleClickInterval());
  });
  connect(chartClick_, &QTimer::timeout, this, [this] { GoToSample(clickedSample_); });
  connect(chartPane_, &ChartPane::HeightDragged, this, [this](int dy) {
    chartHeight_ = std::max(ChartLeastHeight(), chartHeight_ - ToUnitsY(dy));
    LayOut();
  });
  // The list's current line is the selected sample, marked on the chart.
  connect(sampleView_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            SampleSelected(current.data(SampleListModel::kSampleNumberRole).toLongLong());
          });

  connect(firstPage_, &ClickableLabel::clicked, this, [this] { ShowPage(1); });
  connect(previousPage_, &ClickableLabel::clicked, this,
          [this] { ShowPage(session_.PreviousPageStart()); });
  connect(nextPage_, &ClickableLabel::clicked, this,
          [this] { ShowPage(session_.NextPageStart()); });
  connect(lastPage_, &ClickableLabel::clicked, this, [this] { ShowPage(-1); });
}
