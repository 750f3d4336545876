#pragma once

#include <QLabel>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CommonDialog.h"
#include "FileNames.h"
#include "LayoutUnits.h"
#include "ListSamples.h"
#include "MessageSink.h"
#include "ProgressWindow.h"
#include "QtSampleList.h"
#include "RecentFiles.h"
#include "TrendFileOpening.h"
#include "ViewerSession.h"

class ChartPane;
class QCheckBox;
class QFrame;
class QLineEdit;
class QListView;
class QMenu;
class QSettings;
class QPlainTextEdit;
class QPushButton;
class QRubberBand;
class QShortcut;
class QTimer;

// A label that acts on a mouse click, like the page controls of the viewer.
class ClickableLabel : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;

 signals:
  void clicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool pressed_ = false;
};

// Turns the report pane's word wrap on (lines wrap at the pane's width) or off.
void SetRichTextWrap(QPlainTextEdit* control, bool wordWrap);

class frmFolder;

// The viewer's main window: the file box and its commands above, the header
// report on the left, one page of samples on the right, a splitter between.
class frmReader : public QWidget {
  Q_OBJECT

 public:
  // Where each control is laid, in layout units, named after the control.
  struct ControlRects {
    UnitRect fraFile, Label1, txtfile, cmdOpen, chkShowData, chkHideInvalid, chkChart,
        cmdAddToChart, cmdSaveAs, cmdSave, cmdHelp;
    UnitRect rtfDescription, picSplitter, lstData, fraNavigation, lblPage, chartPane;
  };
  // The start layout (left, top, width, height); captions that the platform's
  // font makes wider or taller grow from it.
  static constexpr ControlRects kStartRects = {
      .fraFile = {120, 120, 11295, 1215},
      .Label1 = {120, 240, 750, 195},
      .txtfile = {960, 240, 9015, 315},
      .cmdOpen = {10200, 240, 975, 375},
      .chkShowData = {960, 720, 1215, 255},
      .chkHideInvalid = {2280, 720, 2415, 255},
      .chkChart = {4800, 720, 1000, 255},
      // Beside the Chart box, as wide as its caption asks.
      .cmdAddToChart = {5920, 720, 975, 375},
      .cmdSaveAs = {8025, 720, 975, 375},
      .cmdSave = {9120, 720, 975, 375},
      .cmdHelp = {10200, 720, 975, 375},
      .rtfDescription = {120, 1440, 7335, 5895},
      .picSplitter = {7440, 1440, 80, 6255},
      .lstData = {7560, 1440, 3855, 5910},
      .fraNavigation = {10440, 7440, 975, 255},
      .lblPage = {7560, 7440, 2760, 255},
      .chartPane = {120, 0, 0, 0},
  };

  // Between the window's edges, the frame's controls and the panes.
  static constexpr float kMargin = 120;
  // The least height of the chart pane, which the window's least height grows
  // by while the chart is shown: room for its time choice, a plot of a few
  // value ticks and the time axis with its labels at the platform's font.
  static constexpr float kChartMinHeight = 2700;
  // The chart pane's least height in layout units: kChartMinHeight, or more
  // where the chart's font needs it to give each of up to four value axes
  // four labels.
  float ChartLeastHeight() const;

  // The window shows its messages through `messages` and the progress of its
  // commands on `progress`; both outlive it.
  frmReader(MessageSink& messages, ProgressWindow& progress, QWidget* parent = nullptr);
  ~frmReader() override;

  // What is open: the trend, its page, the selected sample, the Save target.
  const ViewerSession& Session() const { return session_; }
  // The path the file box names (the bytes behind its text).
  std::string BoxPath() const;
  // The report pane's text with CR LF line ends, as the export writes it.
  std::string ReportText() const;
  void SetBusyPointer(bool busy);

  // Opens `path` (bytes, as the file system names it) as the user asked for
  // it: chosen in the Open dialog, the file argument, a dropped file, a recent
  // file. The box shows it; when it fails to open, the window stays as it was
  // and the box names the open file again.
  void OpenPath(const std::string& path);
  // Go to time (Ctrl+G): asks for a time and shows the page of the open data
  // file that holds the first sample at or after it, with that line selected.
  void GoToTime();
  // The Go to time dialog (initial text) -> the text typed, nothing when
  // cancelled. Tests put a script in its place.
  using TimePromptFn = std::function<std::optional<QString>(const QString& initial)>;
  void SetTimePrompt(TimePromptFn prompt) { timePrompt_ = std::move(prompt); }

  const RecentFiles& Recent() const { return recent_; }
  // The recent files' menu, filled when it opens (from the file box's button).
  QMenu* RecentMenu() const { return recentMenu_; }
  void ShowRecentMenu();
  // True when the window's place came from the settings, so it is not centred.
  bool PlacementRestored() const { return placementRestored_; }

  // Open Folder (Ctrl+Shift+O): asks for a folder (starting at the last one)
  // and shows the catalogue of its trends in a window of its own, from which
  // a trend opens as Open opens it and selected trends join the chart.
  void OpenFolder();
  // The folder dialog (initial folder) -> chosen folder or empty; tests put a
  // script in place of the system's dialog.
  using FolderDialogFn = std::function<std::string(const std::string& initialFolder)>;
  void SetFolderDialog(FolderDialogFn dialog) { folderDialog_ = std::move(dialog); }
  // The folder window, once Open Folder has shown it.
  frmFolder* FolderWindow() const { return folderWindow_; }
  const std::string& LastFolder() const { return lastFolder_; }

  // The splitter dropped on `target` (the report pane or the list) at x layout
  // units from the target's left edge; drops elsewhere do nothing.
  void SplitterDropped(QWidget* target, float x);

  // Lays the window out for its current inner size.
  void LayOut();
  // The least outer size in pixels: the layout's fixed least size, or more
  // where the platform's font needs it, so that every caption stays whole,
  // the file box keeps room for a path and no control overlaps another.
  QSize LeastOuterSize() const;
  // The least width of the list pane in layout units: room for the page label
  // and the page controls under it, where they are shown.
  float ListLeastWidth() const;
  // Where the panes end at the least: the list shows a few lines, the page
  // controls below it.
  float LeastPanesBottom() const;

  // The file-open dialog (initial file, filter, flags) -> chosen path or empty.
  // Tests put a script in place of the system's dialog.
  using OpenDialogFn = std::function<std::string(const std::string& initialFile,
                                                 const std::string& filter, int32_t flags)>;
  void SetOpenDialog(OpenDialogFn dialog) { openDialog_ = std::move(dialog); }
  // The Save As dialog (initial path) -> chosen CSV path or empty; tests put a
  // script in place of the system's dialog.
  using SaveDialogFn = std::function<std::string(const std::string& initialPath)>;
  void SetSaveDialog(SaveDialogFn dialog) { saveDialog_ = std::move(dialog); }

  // Geometry as laid out, in layout units.
  UnitRect SplitterRect() const { return rects_.picSplitter; }
  UnitRect ListRect() const { return rects_.lstData; }
  UnitRect ReportRect() const { return rects_.rtfDescription; }
  // True while a listing or an export runs (commands are refused meanwhile).
  bool Busy() const { return busy_; }
  QtSampleList& SampleList() { return *sampleList_; }
  ChartPane& Chart() { return *chartPane_; }

  // The splitter's left edge as a fraction of the inner width; 0 until laid out.
  float SplitRatio = 0;

  static constexpr int kTabStops[] = {130, 150};
  static constexpr const char* kOpenFilter =
      "All Trend Files|*.HST;*.0??;*.1??;*.2??|History Files (*.HST)|*.HST|"
      "Data Files (*.nnn)|*.0??;*.1??;*.2??|All Files|*.*|";
  static constexpr int32_t kOpenFlags = kOfnFileMustExist | kOfnPathMustExist | kOfnHideReadOnly;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class BusyScope;
  // A command starts (true) or ends: other commands are refused meanwhile,
  // and Esc cancels it.
  void SetRunning(bool running);

  // The controls, by area (frmReaderControls.cpp).
  void CreateControls();
  void CreateFileArea();
  void CreatePanes();
  void CreatePageControls();
  void ConnectCommands();
  // Sizes the captioned controls for the window's font and moves along what
  // a grown caption would cover.
  void FitControlsToFont();

  // The settings: read at start, written at close.
  void LoadSettings();
  void SaveSettings();
  // The settings beside "LastFile": recent files, window place, Show Data.
  void LoadDesktopSettings(QSettings& settings);
  void SaveDesktopSettings(QSettings& settings) const;

  // The commands of the buttons and check boxes.
  void OnOpen();
  void OnSave();
  void OnSaveAs();
  void OnHelp();
  void OnShowData();
  void OnChart();
  // Add to Chart: asks for a trend file, then shows the chart (when it is
  // not shown yet) with that file's series added.
  void OnAddToChart();
  void SaveTo(const std::string& csvPath);

  // Opening and paging (frmReaderOpen.cpp). Load reads the trend file at path
  // and lists its page at pageStart; only when all of it succeeds does the
  // window show it, else the window stays as it was. True when it opened.
  bool Load(const std::string& path, int32_t pageStart);
  // The file a failed open reported: it leaves the recent list, and the box
  // names the open file again.
  void OpenFailed(const std::string& path);
  // The open data file's page at pageStart; false when it could not be shown
  // (the page shown before stays).
  bool ShowPage(int32_t pageStart);
  // Shows the page that holds sample n and selects its line.
  void GoToSample(int64_t n);
  // The check boxes: the open data file's current page listed again, or the
  // list emptied when Show Data is unchecked.
  void ListAgain();
  // Shows the page controls that apply to a data file of `count` samples
  // (0: no listing was made).
  void SetBrowseVisibility(int32_t count);
  void ShowPageLabel(const std::optional<ListResult>& listing);
  // The chart of the open trend, tied to its list page.
  void ShowChart();
  // The list's current line changed: the session and the chart follow it.
  void SampleSelected(int64_t sampleNo);

  // Keys of the window (frmReaderKeys.cpp).
  void InstallKeys();
  void PageKey(ClickableLabel* control);

  float ToUnitsX(int pixels) const;
  float ToUnitsY(int pixels) const;
  bool SplitterMouse(QEvent* event);

  // The file area: the box and its commands.
  QFrame* fileFrame_ = nullptr;
  QLabel* fileLabel_ = nullptr;
  QLineEdit* fileBox_ = nullptr;
  QPushButton* openButton_ = nullptr;
  QCheckBox* showDataBox_ = nullptr;
  QCheckBox* hideInvalidBox_ = nullptr;
  QCheckBox* chartBox_ = nullptr;
  QPushButton* addToChartButton_ = nullptr;
  QPushButton* saveButton_ = nullptr;
  QPushButton* saveAsButton_ = nullptr;
  QPushButton* helpButton_ = nullptr;
  QMenu* recentMenu_ = nullptr;
  QShortcut* saveAsKey_ = nullptr;
  QShortcut* cancelKey_ = nullptr;
  // The panes.
  QPlainTextEdit* reportPane_ = nullptr;
  QWidget* splitter_ = nullptr;
  QRubberBand* splitterOutline_ = nullptr;
  QListView* sampleView_ = nullptr;
  ChartPane* chartPane_ = nullptr;
  // The page controls under the list.
  QWidget* pageControls_ = nullptr;
  ClickableLabel* firstPage_ = nullptr;
  ClickableLabel* previousPage_ = nullptr;
  ClickableLabel* nextPage_ = nullptr;
  ClickableLabel* lastPage_ = nullptr;
  QLabel* pageLabel_ = nullptr;
  // A chart click waits out the double-click time: a double-click shows the
  // whole chart and is no click.
  QTimer* chartClick_ = nullptr;
  int64_t clickedSample_ = 0;

  std::unique_ptr<QtSampleList> sampleList_;
  ViewerSession session_;
  OpenDialogFn openDialog_;
  SaveDialogFn saveDialog_;
  MessageSink& messages_;
  ProgressWindow& progress_;
  TimePromptFn timePrompt_;
  FileBoxPath fileBoxPath_;
  RecentFiles recent_;
  bool placementRestored_ = false;
  // Open Folder (frmReaderFolder.cpp).
  void AddToChart(const std::vector<std::string>& paths);
  frmFolder* folderWindow_ = nullptr;
  std::string lastFolder_;
  FolderDialogFn folderDialog_;
  // Where the frame's top-left lies from the inner top-left while the window
  // is neither maximized nor minimized; unknown until it has been so shown.
  std::optional<QPoint> normalFrameOffset_;
  bool busy_ = false;
  bool busyPointer_ = false;
  bool dragging_ = false;
  int dragOffset_ = 0;     // where on the splitter the mouse was pressed, in pixels
  float chartHeight_ = 0;  // of the chart pane, in layout units

  ControlRects rects_;
};

// The dialog's flags as the Open button has always passed them: 0x1804.
static_assert(frmReader::kOpenFlags == 6148);
