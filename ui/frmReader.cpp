#include "frmReader.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRubberBand>
#include <QSettings>
#include <QShortcut>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "BinaryFile.h"
#include "ChartPane.h"
#include "CommonDialog.h"
#include "FileTools.h"
#include "LayoutUnits.h"
#include "ListSamples.h"
#include "MessageBoxes.h"
#include "ProgressWindow.h"
#include "ReaderCommands.h"
#include "StringTools.h"
#include "TrendError.h"
#include "TrendFileOpening.h"
#include "frmHelp.h"

namespace {

// Where the two settings live: INI file of the user, section "Settings".
constexpr const char* kSettingsOrganization = "Korvane";
constexpr const char* kSettingsApplication = "Korvane";
constexpr const char* kSettingsGroup = "Settings";

// The viewer's section of the per-user settings store, open for reading and
// writing; the values reach the store at the latest when it goes.
class ViewerSettings : public QSettings {
 public:
  ViewerSettings()
      : QSettings(QSettings::IniFormat, QSettings::UserScope,
                  QString::fromLatin1(kSettingsOrganization),
                  QString::fromLatin1(kSettingsApplication)) {
    beginGroup(QString::fromLatin1(kSettingsGroup));
  }
};

// The window's outer size at start, and the part of it that borders and caption
// take until the window system tells the real frame.
constexpr float kStartOuterWidth = 11520;
constexpr float kStartOuterHeight = 7830;
constexpr float kFrameAllowanceWidth = 120;
constexpr float kFrameAllowanceHeight = 375;
constexpr float kDefaultSplitRatio = 0.47f;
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

// The window's own font, which the list uses too: the classic dialog face
// where it exists, else a sans serif of the same metrics.
QFont WindowFont() {
  QFont font;
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                    QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(8.25);
  return font;
}

QFont PageControlFont() {
  QFont font = WindowFont();
  font.setPointSizeF(9.75);
  return font;
}

// "HideInvalid" as stored: only "1" means checked; anything unreadable starts
// the box unchecked.
bool HideInvalidFromSetting(const QString& text) {
  bool ok = false;
  const short value = text.trimmed().toShort(&ok);
  return ok && value == 1;
}

}  // namespace

void ClickableLabel::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  event->accept();
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
  const bool click =
      pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  event->accept();
  if (click) emit clicked();
}

void SetRichTextWrap(QPlainTextEdit* Control, bool WordWrap) {
  Control->setLineWrapMode(WordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

frmReader::frmReader(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmReader"));
  setWindowTitle(QString::fromLatin1(kAppTitle));
  setFont(WindowFont());
  setAcceptDrops(true);  // a file dropped on the window opens
  CreateControls();
  InstallKeys();
  Form_Load();
}

frmReader::~frmReader() = default;

void frmReader::CreateControls() {
  rects_ = kStartRects;
  chartHeight_ = kChartStartHeight;

  fraFile = new QFrame(this);
  fraFile->setObjectName(QStringLiteral("fraFile"));
  fraFile->setFrameShape(QFrame::StyledPanel);

  Label1 = new QLabel(QStringLiteral("Trend File:"), fraFile);
  Label1->setObjectName(QStringLiteral("Label1"));

  txtfile = new QLineEdit(fraFile);
  txtfile->setObjectName(QStringLiteral("txtfile"));
  // The recent files drop down from the file box's own arrow (or Alt+Down).
  recentMenu_ = new QMenu(this);
  recentMenu_->setObjectName(QStringLiteral("mnuRecent"));
  QAction* recent =
      txtfile->addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
  recent->setObjectName(QStringLiteral("actRecent"));
  recent->setToolTip(QStringLiteral("Recent files (Alt+Down)"));
  connect(recent, &QAction::triggered, this, [this] { ShowRecentMenu(); });

  cmdOpen = new QPushButton(QStringLiteral("&Open..."), fraFile);
  cmdOpen->setObjectName(QStringLiteral("cmdOpen"));
  cmdOpen->setDefault(true);

  chkShowData = new QCheckBox(QStringLiteral("&Show Data"), fraFile);
  chkShowData->setObjectName(QStringLiteral("chkShowData"));
  chkShowData->setChecked(true);

  chkHideInvalid = new QCheckBox(QStringLiteral("Hide &Invalid Samples"), fraFile);
  chkHideInvalid->setObjectName(QStringLiteral("chkHideInvalid"));
  chkHideInvalid->setChecked(true);

  chkChart = new QCheckBox(QStringLiteral("&Chart"), fraFile);
  chkChart->setObjectName(QStringLiteral("chkChart"));

  cmdSave = new QPushButton(QStringLiteral("&Save"), fraFile);
  cmdSave->setObjectName(QStringLiteral("cmdSave"));
  cmdSave->hide();

  // Beside Save, shown with it.
  cmdSaveAs = new QPushButton(QStringLiteral("Save &As..."), fraFile);
  cmdSaveAs->setObjectName(QStringLiteral("cmdSaveAs"));
  cmdSaveAs->hide();
  saveAsKey_ = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), this);
  // Esc while a listing or an export runs is the progress window's Cancel:
  // that window never takes the focus, so its button cannot have the key.
  cancelKey_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  cancelKey_->setEnabled(false);

  cmdHelp = new QPushButton(QStringLiteral("&Help"), fraFile);
  cmdHelp->setObjectName(QStringLiteral("cmdHelp"));

  rtfDescription = new QPlainTextEdit(this);
  rtfDescription->setObjectName(QStringLiteral("rtfDescription"));
  rtfDescription->setFont(ReportFont());
  rtfDescription->setReadOnly(true);

  picSplitter = new QWidget(this);
  picSplitter->setObjectName(QStringLiteral("picSplitter"));
  picSplitter->setCursor(Qt::SplitHCursor);
  picSplitter->installEventFilter(this);
  splitterOutline_ = new QRubberBand(QRubberBand::Line, this);
  splitterOutline_->hide();

  lstData = new QListView(this);
  lstData->setObjectName(QStringLiteral("lstData"));
  sampleList_ = std::make_unique<QtSampleList>(lstData);

  chartPane = new ChartPane(this);
  chartPane->hide();

  fraNavigation = new QWidget(this);
  fraNavigation->setObjectName(QStringLiteral("fraNavigation"));
  fraNavigation->hide();

  // Where the listed page lies in the file, beside the page controls.
  lblPage = new QLabel(this);
  lblPage->setObjectName(QStringLiteral("lblPage"));
  lblPage->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lblPage->hide();

  struct PageControl {
    ClickableLabel** label;
    const char* name;
    const char* caption;
    const char* toolTip;
    UnitRect rect;
  };
  const PageControl pageControls[] = {
      {&lblFirst, "lblFirst", "|<", "First page of samples", {0, 0, 150, 240}},
      {&lblPrev, "lblPrev", "<", "Previous page of samples", {240, 0, 105, 240}},
      {&lblNext, "lblNext", ">", "Next page of samples", {480, 0, 105, 240}},
      {&lblLast, "lblLast", ">|", "Last page of samples", {720, 0, 150, 240}},
  };
  for (const PageControl& pc : pageControls) {
    auto* label = new ClickableLabel(QString::fromLatin1(pc.caption), fraNavigation);
    label->setObjectName(QString::fromLatin1(pc.name));
    label->setToolTip(QString::fromLatin1(pc.toolTip));
    label->setFont(PageControlFont());
    label->setCursor(Qt::PointingHandCursor);
    PlaceInLayoutUnits(*label, pc.rect);
    // Sized to its text, as the caption's font asks, never smaller than laid out.
    label->resize(label->size().expandedTo(label->sizeHint()));
    label->hide();
    *pc.label = label;
  }

  connect(cmdOpen, &QPushButton::clicked, this, [this] { cmdOpen_Click(); });
  connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
  connect(cmdSaveAs, &QPushButton::clicked, this, [this] { cmdSaveAs_Click(); });
  connect(cancelKey_, &QShortcut::activated, this, [] { CancelRunningCommand(); });
  connect(saveAsKey_, &QShortcut::activated, this, [this] {
    if (!cmdSaveAs->isHidden()) cmdSaveAs_Click();
  });
  connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
  connect(chkShowData, &QCheckBox::toggled, this, [this] {
    chkShowData_Click();
    ListAgain();
  });
  connect(chkHideInvalid, &QCheckBox::toggled, this, [this] { ListAgain(); });
  connect(chkChart, &QCheckBox::toggled, this, [this] { chkChart_Click(); });
  connect(chartPane, &ChartPane::SampleClicked, this, [this](int64_t n) { GoToSample(n); });
  connect(chartPane, &ChartPane::HeightDragged, this, [this](int dy) {
    chartHeight_ = std::max(kChartMinHeight, chartHeight_ - ToUnitsY(dy));
    Form_Resize();
  });
  // The list's selected line is marked on the chart.
  connect(lstData->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            chartPane->MarkSample(current.data(SampleListModel::kSampleNumberRole).toLongLong());
          });
  connect(lblFirst, &ClickableLabel::clicked, this, [this] { GoToPage(1); });
  connect(lblPrev, &ClickableLabel::clicked, this, [this] {
    GoToPage(static_cast<int32_t>(std::max<int64_t>(int64_t{PageStart} - kPageSize, 1)));
  });
  connect(lblNext, &ClickableLabel::clicked, this, [this] {
    GoToPage(static_cast<int32_t>(
        std::min<int64_t>(int64_t{PageStart} + kPageSize, std::numeric_limits<int32_t>::max())));
  });
  connect(lblLast, &ClickableLabel::clicked, this, [this] { GoToPage(-1); });

  FitControlsToFont();
  // The window's start size; the inner part is what the controls are laid in.
  resize(LayoutToPixelsX(*this, kStartOuterWidth - kFrameAllowanceWidth),
         LayoutToPixelsY(*this, kStartOuterHeight - kFrameAllowanceHeight));
}

void frmReader::Form_Load() {
  ViewerSettings settings;
  txtfile->setText(settings.value(QStringLiteral("LastFile"), QString()).toString());
  chkHideInvalid->setChecked(HideInvalidFromSetting(
      settings.value(QStringLiteral("HideInvalid"), QStringLiteral("0")).toString()));
  chkChart->setChecked(HideInvalidFromSetting(
      settings.value(QStringLiteral("ShowChart"), QStringLiteral("0")).toString()));
  chartPane->SetLocalTime(settings.value(QStringLiteral("ChartTime")).toString() ==
                          QStringLiteral("Local"));
  PageStart = 1;
  LoadDesktopSettings(settings);
  sampleList_->SetListTabStops(std::vector<int>(std::begin(kTabStops), std::end(kTabStops)));
  SetRichTextWrap(rtfDescription, false);
}

void frmReader::Form_Unload() {
  ViewerSettings settings;
  settings.setValue(QStringLiteral("LastFile"), txtfile->text());
  settings.setValue(QStringLiteral("HideInvalid"),
                    chkHideInvalid->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
  SaveDesktopSettings(settings);
  settings.setValue(QStringLiteral("ShowChart"),
                    chkChart->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
  settings.setValue(QStringLiteral("ChartTime"),
                    chartPane->LocalTime() ? QStringLiteral("Local") : QStringLiteral("UTC"));
  settings.sync();
}

std::string frmReader::FileBoxText() const { return fileBoxPath_.Get(*txtfile); }

std::string frmReader::ReportText() const {
  QString text = rtfDescription->toPlainText();
  text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  return text.toLatin1().toStdString();
}

void frmReader::SetRunning(bool running) {
  busy_ = running;
  cancelKey_->setEnabled(running);
}

void frmReader::SetBusyPointer(bool busy) {
  if (busy == busyPointer_) return;
  busyPointer_ = busy;
  if (busy) {
    setCursor(Qt::WaitCursor);
  } else {
    unsetCursor();
  }
}

void frmReader::cmdOpen_Click() {
  if (busy_) return;
  std::string chosen;
  if (openDialog_) {
    chosen = openDialog_(FileBoxText(), kOpenFilter, kOpenFlags);
  } else {
    bool readOnly = false;
    chosen = ShowOpenDialog(std::nullopt, FileBoxText(), kOpenFilter, kOpenFlags, readOnly);
  }
  if (chosen.empty()) return;
  OpenPath(chosen);
}

void frmReader::OpenFile() { OpenFileAt(FileBoxText()); }

void frmReader::OpenFileAt(const std::string& path) {
  if (busy_) return;
  BusyScope busy(*this, true);
  std::optional<BinaryFile> file;
  std::optional<ListResult> listing;
  try {
    sampleList_->Clear();
    QCoreApplication::processEvents();
    if (!FileExists(path)) {
      MsgBox(MissingFileMessage(path), MsgButtons::Ok, MsgIcon::Error);
      return;
    }
    file.emplace(path);
    const OpenedTrend trend = OpenTrendFile(path, *file);
    const std::string& report = trend.report;
    rtfDescription->setPlainText(
        QString::fromLatin1(report.data(), static_cast<qsizetype>(report.size())));
    // Save exports the trend whose report is on screen, whatever the file box
    // says by then.
    openedHistory_ = !report.empty() && IsHistoryFileName(path) ? path : std::string();
    ShownFile(path, !report.empty(), !IsHistoryFileName(path));
    int32_t result = 0;
    if (!report.empty()) {
      if (!IsHistoryFileName(path)) {
        cmdSave->hide();
        cmdSaveAs->hide();
        if (chkShowData->isChecked()) {
          listing = ListSamples(trend.data, sampleList_.get(), PageStart, *file, nullptr, 0, 0,
                                chkHideInvalid->isChecked());
          result = listing->Value;
          StatusBar().Hide();
        }
      } else {
        cmdSave->show();
        cmdSaveAs->show();
      }
    }
    file.reset();
    SetBrowseVisibility(result);
    ShowListing(listing);
    if (!report.empty()) ShowChart(trend, result);
  } catch (...) {
    file.reset();
    ReportFailure();
  }
}

void frmReader::SetBrowseVisibility(int32_t MaxIndex) {
  if (MaxIndex == 0) {
    fraNavigation->hide();
    lblPage->hide();
    return;
  }
  fraNavigation->show();
  for (QWidget* label : {lblFirst, lblPrev, lblNext, lblLast}) label->show();
  if (int64_t{MaxIndex} < int64_t{PageStart} + kPageSize) {
    lblNext->hide();
    lblLast->hide();
  }
  if (PageStart == 1) {
    lblFirst->hide();
    lblPrev->hide();
  }
}

void frmReader::GoToPage(int32_t pageStart) {
  if (busy_) return;
  PageStart = pageStart;
  OpenFile();
}

void frmReader::chkShowData_Click() { chkHideInvalid->setEnabled(chkShowData->isChecked()); }

void frmReader::chkChart_Click() {
  chartPane->setVisible(chkChart->isChecked());
  if (!chkChart->isChecked()) chartPane->Clear();
  Form_Resize();
  // Checked in a window that is up: the named file is opened again for its chart
  // (the settings check the box before the window shows, and open nothing).
  if (chkChart->isChecked() && isVisible() && !txtfile->text().isEmpty()) OpenFile();
}

void frmReader::ShowChart(const OpenedTrend& trend, int32_t count) {
  if (!chkChart->isChecked()) return;
  chartPane->ShowTrend(trend);
  if (count > 0) {
    chartPane->SetPage(PageStart, std::min<int64_t>(count, int64_t{PageStart} + kPageSize - 1));
  }
}

void frmReader::GoToSample(int64_t n) {
  if (busy_ || n < 1) return;
  PageStart = static_cast<int32_t>(1 + (n - 1) / kPageSize * kPageSize);
  OpenFile();
  sampleList_->SelectSample(n);
}

void frmReader::cmdSave_Click() {
  if (busy_ || openedHistory_.empty()) return;
  SaveTo(DefaultCsvPath());
}

void frmReader::cmdHelp_Click() { frmHelp::Show(); }

void frmReader::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Enter presses the button that has the focus, else the default button.
    if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
      button->click();
    } else {
      cmdOpen->click();
    }
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void frmReader::closeEvent(QCloseEvent* event) {
  Form_Unload();
  // A listing or export still running stops at its next progress update.
  if (busy_) CancelRunningCommand();
  event->accept();
  QCoreApplication::quit();
}

void frmReader::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The font set while the window is made comes before its controls.
  if (!fraFile) return;
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
    FitControlsToFont();
    Form_Resize();
  }
}

void frmReader::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Form_Resize();
}

float frmReader::ToUnitsX(int pixels) const {
  return static_cast<float>(PixelsToLayoutX(*this, pixels));
}

float frmReader::ToUnitsY(int pixels) const {
  return static_cast<float>(PixelsToLayoutY(*this, pixels));
}

void frmReader::Form_Resize() {
  if (SplitRatio == 0) SplitRatio = kDefaultSplitRatio;
  if (isMinimized()) return;

  // Too small: make the outer size the least allowed; that raises a new resize.
  const QSize frameExtra = frameGeometry().size() - size();
  const QSize least = LeastOuterSize();
  QSize wanted = size();
  if (width() + frameExtra.width() < least.width()) {
    wanted.setWidth(least.width() - frameExtra.width());
  }
  if (height() + frameExtra.height() < least.height()) {
    wanted.setHeight(least.height() - frameExtra.height());
  }
  // The window system learns the least size too, so that a drag stops there.
  setMinimumSize(least - frameExtra);
  if (wanted != size()) resize(wanted);
  // The size as it is now: a resize that took effect at once has laid the
  // window out already, and this layout must not undo it with the old size.
  const float W = ToUnitsX(width());
  const float H = ToUnitsY(height());

  // The splitter stays where both panes keep a width of 0 or more, and the
  // list the width of what is shown under it.
  ControlRects& r = rects_;
  r.picSplitter.left =
      std::clamp(W * SplitRatio, kMargin,
                 std::max(kMargin, W - r.picSplitter.width - kMargin - ListLeastWidth()));

  r.fraFile.width = W - 2 * kMargin;
  r.cmdOpen.left = r.fraFile.width - r.cmdOpen.width - kMargin;
  r.cmdHelp.left = r.cmdOpen.left;
  r.cmdSave.left = r.cmdHelp.left - r.cmdSave.width - kMargin;
  r.cmdSaveAs.left = r.cmdSave.left - r.cmdSaveAs.width - kMargin;
  r.txtfile.width = r.cmdOpen.left - r.txtfile.left - kMargin;

  // The chart pane spans the width below both panes; the panes end above it.
  // In a window too low for both, the chart gives up height down to its least
  // before the panes shrink below theirs.
  const bool chart = chkChart->isChecked();
  const float chartHeight =
      std::clamp(H - LeastPanesBottom(), kChartMinHeight, std::max(kChartMinHeight, chartHeight_));
  const float panesBottom = chart ? std::max(r.rtfDescription.top + kMargin, H - chartHeight) : H;
  r.chartPane = {kMargin, panesBottom, W - 2 * kMargin, H - panesBottom - kMargin};

  r.picSplitter.top = r.fraFile.top + r.fraFile.height;
  r.picSplitter.height = panesBottom - r.picSplitter.top;

  r.rtfDescription.width = r.picSplitter.left - kMargin;
  r.rtfDescription.height = panesBottom - (r.rtfDescription.top + kMargin);

  r.lstData.left = r.picSplitter.left + r.picSplitter.width;
  r.lstData.width = W - (r.picSplitter.left + r.picSplitter.width) - kMargin;
  r.fraNavigation.left = r.lstData.left + r.lstData.width - r.fraNavigation.width;
  r.lstData.height = r.rtfDescription.height - r.fraNavigation.height - kMargin;
  r.fraNavigation.top = r.lstData.top + r.lstData.height + kMargin;
  r.lblPage.left = r.lstData.left;
  r.lblPage.top = r.fraNavigation.top;
  r.lblPage.width = r.fraNavigation.left - r.lstData.left - kMargin;

  const std::pair<QWidget*, const UnitRect&> laidOut[] = {
      {fraFile, r.fraFile},         {txtfile, r.txtfile},
      {cmdOpen, r.cmdOpen},         {cmdHelp, r.cmdHelp},
      {cmdSave, r.cmdSave},         {cmdSaveAs, r.cmdSaveAs},
      {picSplitter, r.picSplitter}, {rtfDescription, r.rtfDescription},
      {lstData, r.lstData},         {fraNavigation, r.fraNavigation},
      {lblPage, r.lblPage},         {chartPane, r.chartPane}};
  for (const auto& [control, rect] : laidOut) {
    PlaceInLayoutUnits(*control, rect);
  }
}

void frmReader::SplitterDropped(QWidget* target, float x) {
  const float W = ToUnitsX(width());
  if (W <= 0) return;
  ControlRects& r = rects_;
  if (target == lstData) {
    if (x < r.lstData.width) r.picSplitter.left = r.lstData.left + x - r.picSplitter.width;
  } else if (target == rtfDescription) {
    if (x > 0) r.picSplitter.left = r.rtfDescription.left + x;
  } else {
    return;
  }
  SplitRatio = r.picSplitter.left / W;
  Form_Resize();
}

bool frmReader::eventFilter(QObject* watched, QEvent* event) {
  if (watched == picSplitter && SplitterMouse(event)) return true;
  return QWidget::eventFilter(watched, event);
}

bool frmReader::SplitterMouse(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      dragging_ = true;
      dragOffset_ = mouse->position().toPoint().x();
      splitterOutline_->setGeometry(picSplitter->geometry());
      splitterOutline_->show();
      splitterOutline_->raise();
      return true;
    }
    case QEvent::MouseMove: {
      if (!dragging_) return false;
      auto* mouse = static_cast<QMouseEvent*>(event);
      const QPoint at = picSplitter->mapTo(this, mouse->position().toPoint());
      splitterOutline_->move(at.x() - dragOffset_, picSplitter->y());
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (!dragging_ || mouse->button() != Qt::LeftButton) return false;
      dragging_ = false;
      splitterOutline_->hide();
      const QPoint at = picSplitter->mapTo(this, mouse->position().toPoint());
      QWidget* target = nullptr;
      if (rtfDescription->geometry().contains(at)) target = rtfDescription;
      if (lstData->geometry().contains(at)) target = lstData;
      if (target) SplitterDropped(target, ToUnitsX(at.x() - target->x()));
      return true;
    }
    default:
      return false;
  }
}
