/*
 * Drives the reader's main window through its own controls and checks what a user would see, from
 * the start state and stored settings through paging, reports and failures to the layout of the
 * panes. Each test calls Start() before it touches a control, and trend files are written by the
 * fixture and opened through a replaced file dialog. The message boxes, the progress window and
 * the file faults are recorded or steered by shared objects, so a test clears their counters and
 * callbacks around the step it judges. Layout tests compute in layout units and convert to pixels
 * at the window's DPI.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BinaryFile.h"
#include "FileFaults.h"
#include "LayoutUnits.h"
#include "ReaderFixture.h"
#include "TrendFileOpening.h"

namespace {

using namespace readertest;

// Expected visibility of the page controls in the order First, Previous, Next, Last. On page 1 of
// 2 the last two apply (kNextLast), on page 2 of 2 the first two (kFirstPrev).
const std::vector<bool> kNone = {false, false, false, false};
const std::vector<bool> kNextLast = {false, false, true, true};
const std::vector<bool> kFirstPrev = {true, true, false, false};
const std::vector<bool> kAll = {true, true, true, true};

TEST_F(FrmReaderTest, ControlsHaveTheirNamesCaptionsAndStartState) {
  Start();
  EXPECT_EQ(window->windowTitle(), "Halvex Korvane");
  struct Expected {
    const char* name;
    const char* text;
    bool shown;
  };
  // Save starts hidden because it belongs to an opened history file. The loop asks isHidden(),
  // which looks at the button's own state and not at whether its parents are on the screen.
  const Expected buttons[] = {
      {"cmdOpen", "&Open...", true}, {"cmdSave", "&Save", false}, {"cmdHelp", "&Help", true}};
  for (const Expected& e : buttons) {
    auto* b = Control<QPushButton>(e.name);
    EXPECT_EQ(b->text().toStdString(), e.text);
    EXPECT_EQ(!b->isHidden(), e.shown) << e.name;
  }
  EXPECT_TRUE(Control<QPushButton>("cmdOpen")->isDefault());
  EXPECT_EQ(Control<QCheckBox>("chkShowData")->text(), "&Show Data");
  EXPECT_EQ(Control<QCheckBox>("chkHideInvalid")->text(), "Hide &Invalid Samples");
  EXPECT_EQ(Control<QLabel>("Label1")->text(), "Trend File:");
  // The results of these lookups are not used; finding the controls by type and name is the whole
  // point here.
  Control<QLineEdit>("txtfile");
  Control<QFrame>("fraFile");
  Control<QWidget>("picSplitter");
  EXPECT_EQ(Control<QWidget>("picSplitter")->cursor().shape(), Qt::SplitHCursor);
  EXPECT_FALSE(NavigationShown());

  const Expected pages[] = {{"lblFirst", "|<", false},
                            {"lblPrev", "<", false},
                            {"lblNext", ">", false},
                            {"lblLast", ">|", false}};
  const char* tips[] = {"First page of samples", "Previous page of samples", "Next page of samples",
                        "Last page of samples"};
  const int lefts[] = {0, 240, 480, 720};
  // The three arrays run in parallel, so index i has to mean the same control in each. The labels
  // sit 240 layout units apart, which puts lblNext at 480 before the conversion to pixels.
  for (int i = 0; i < 4; ++i) {
    auto* label = Control<QLabel>(pages[i].name);
    EXPECT_EQ(label->text().toStdString(), pages[i].text);
    EXPECT_EQ(label->toolTip().toStdString(), tips[i]);
    EXPECT_TRUE(label->isHidden());
    EXPECT_EQ(label->x(), LayoutToPixelsX(*label, lefts[i]));
  }

  auto* report = Control<QPlainTextEdit>("rtfDescription");
  EXPECT_TRUE(report->toPlainText().isEmpty());
  EXPECT_EQ(report->lineWrapMode(), QPlainTextEdit::NoWrap);
  // QFontInfo describes the font really used after matching, while QFont holds just the request,
  // so this also notices a fixed-pitch request that ended in a proportional font.
  EXPECT_TRUE(QFontInfo(report->font()).fixedPitch());
  EXPECT_DOUBLE_EQ(report->font().pointSizeF(), 9.75);
  EXPECT_EQ(List().Count(), 0);

  // Positions that no resize moves, in layout units converted at the DPI.
  auto* hide = Control<QCheckBox>("chkHideInvalid");
  EXPECT_EQ(hide->pos(), QPoint(LayoutToPixelsX(*hide, 2280), LayoutToPixelsY(*hide, 720)));
  EXPECT_EQ(report->pos(), QPoint(LayoutToPixelsX(*report, 120), LayoutToPixelsY(*report, 1440)));
  EXPECT_EQ(Control<QListView>("lstData")->y(), LayoutToPixelsY(*report, 1440));
}

TEST_F(FrmReaderTest, FirstStartWithoutSettings) {
  Start();
  EXPECT_TRUE(Control<QLineEdit>("txtfile")->text().isEmpty());
  EXPECT_TRUE(Control<QCheckBox>("chkShowData")->isChecked());
  EXPECT_FALSE(Control<QCheckBox>("chkHideInvalid")->isChecked());
  EXPECT_TRUE(Control<QCheckBox>("chkHideInvalid")->isEnabled());
  // PageStart() is a sample number counted from 1, not a page index, and it reads 1 even before a
  // file is open.
  EXPECT_EQ(window->Session().PageStart(), 1);
}

TEST_F(FrmReaderTest, SettingsSurviveACloseAndANewStart) {
  Start();
  Control<QLineEdit>("txtfile")->setText("/plant/trends/FLOW.HST");
  Control<QCheckBox>("chkHideInvalid")->setChecked(true);
  Control<QCheckBox>("chkShowData")->setChecked(false);
  window->close();

  // A second QSettings object with the same format, scope and names reads the values back
  // independently of the window. HideInvalid is stored as the text 1, not as true.
  QSettings stored(QSettings::IniFormat, QSettings::UserScope, "Korvane", "Korvane");
  EXPECT_EQ(stored.value("Settings/LastFile").toString(), "/plant/trends/FLOW.HST");
  EXPECT_EQ(stored.value("Settings/HideInvalid").toString(), "1");

  Start();
  EXPECT_EQ(Control<QLineEdit>("txtfile")->text(), "/plant/trends/FLOW.HST");
  EXPECT_TRUE(Control<QCheckBox>("chkHideInvalid")->isChecked());
  EXPECT_FALSE(Control<QCheckBox>("chkShowData")->isChecked()) << "Show Data is remembered";

  // The second round stores the opposite values. An empty box has to overwrite the earlier path
  // and an unchecked box the earlier 1, so neither may be skipped on saving for being empty or
  // false.
  Control<QCheckBox>("chkHideInvalid")->setChecked(false);
  Control<QLineEdit>("txtfile")->clear();
  window->close();
  Start();
  EXPECT_TRUE(Control<QLineEdit>("txtfile")->text().isEmpty());
  EXPECT_FALSE(Control<QCheckBox>("chkHideInvalid")->isChecked());
}

TEST_F(FrmReaderTest, StoredHideInvalidValues) {
  // Among these values only the number 1 checks the box, with blanks around it allowed. Other
  // numbers, 99999 (too big for 16 bits), a fraction, a word and an empty value leave it
  // unchecked.
  const struct {
    const char* stored;
    bool checked;
  } cases[] = {{"1", true}, {" 1 ", true},  {"0", false},     {"2", false}, {"yes", false},
               {"", false}, {"1.5", false}, {"99999", false}, {"-1", false}};
  for (const auto& c : cases) {
    WriteSetting("HideInvalid", QString::fromLatin1(c.stored));
    Start();
    EXPECT_EQ(Control<QCheckBox>("chkHideInvalid")->isChecked(), c.checked)
        << "stored \"" << c.stored << "\"";
    // The window is dropped before the next value is written, so each pass judges a window started
    // after its own setting was stored.
    window.reset();
  }
}

TEST_F(FrmReaderTest, OpenShowsTheDialogWithTheFileBoxTextAndItsFilter) {
  Start();
  OpenThroughDialog(files.Write("TANK.000", PeriodicFile(40000)));
  // Moves to page 2 first, so that a cancelled dialog which wrongly went back to page 1 would show
  // up in the PageStart() check below.
  Click("lblNext");
  Control<QLineEdit>("txtfile")->setText("/data/old/TANK.HST");
  std::string initial, filter;
  int32_t flags = 0;
  // The replacement dialog records its three arguments and returns no path, which is how a cancel
  // reaches the window. The starting path must come from the edited box, not from the data file
  // that is open.
  window->SetOpenDialog([&](const std::string& i, const std::string& f, int32_t fl) {
    initial = i;
    filter = f;
    flags = fl;
    return std::string();
  });
  Click("cmdOpen");
  EXPECT_EQ(initial, "/data/old/TANK.HST");
  EXPECT_EQ(filter,
            "All Trend Files|*.HST;*.0??;*.1??;*.2??|History Files (*.HST)|*.HST|"
            "Data Files (*.nnn)|*.0??;*.1??;*.2??|All Files|*.*|");
  EXPECT_EQ(flags, 6148);
  // A cancelled dialog changes nothing.
  EXPECT_EQ(Control<QLineEdit>("txtfile")->text(), "/data/old/TANK.HST");
  EXPECT_EQ(window->Session().PageStart(), 32769);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(FrmReaderTest, PagesThroughADataFileOf40000Samples) {
  const std::string path = files.Write("TANK.000", PeriodicFile(40000));
  Start();
  OpenThroughDialog(path);
  EXPECT_EQ(Control<QLineEdit>("txtfile")->text().toStdString(), path);
  ASSERT_EQ(List().Count(), 32768);
  // rfind(prefix, 0) can match at position 0 alone, so a result of 0 means the line starts with
  // the prefix, and the rest of the line is not searched.
  EXPECT_EQ(Line(0).rfind("1. 01/01/2005 00:00:00.000 GMT\t0 [0 %]", 0), 0u) << Line(0);
  EXPECT_EQ(Line(32767).rfind("32768. ", 0), 0u);
  EXPECT_TRUE(List().Visible());
  EXPECT_TRUE(NavigationShown());
  EXPECT_EQ(PageControlsShown(), kNextLast);
  EXPECT_FALSE(Control<QPushButton>("cmdSave")->isVisible());

  // Page 2 starts at 1 + 32768 = 32769 and holds the remaining 40000 - 32768 = 7232 samples. The
  // line numbers run on across pages instead of starting again at 1.
  Click("lblNext");
  EXPECT_EQ(window->Session().PageStart(), 32769);
  ASSERT_EQ(List().Count(), 40000 - 32768);
  EXPECT_EQ(Line(0).rfind("32769. ", 0), 0u);
  EXPECT_EQ(Line(40000 - 32768 - 1).rfind("40000. ", 0), 0u);
  EXPECT_EQ(PageControlsShown(), kFirstPrev);

  Click("lblPrev");
  EXPECT_EQ(window->Session().PageStart(), 1);
  EXPECT_EQ(Line(0).rfind("1. ", 0), 0u);
  EXPECT_EQ(PageControlsShown(), kNextLast);

  // The last page starts one past the largest multiple of 32768 below the sample count, here 32768
  // + 1, the same page that Next reached.
  Click("lblLast");
  EXPECT_EQ(window->Session().PageStart(), 32769);
  EXPECT_EQ(List().Count(), 40000 - 32768);
  Click("lblFirst");
  EXPECT_EQ(window->Session().PageStart(), 1);
  EXPECT_EQ(List().Count(), 32768);
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_FALSE(progress.Visible()) << "the window hides the progress window after a listing";
  EXPECT_EQ(OpenFileCount(), 0);
}

TEST_F(FrmReaderTest, PageControlsForFileSizesAtThePageEdges) {
  // The sizes lie on a page boundary or one past it, where a page count off by one would show.
  // 65536 samples fill exactly two pages, so the last starts at 32769 and no empty page follows;
  // 65537 samples give a third page with a single line.
  const struct {
    int32_t samples;
    bool clickLast;
    int32_t pageStart;
    int listed;
    std::vector<bool> controls;
  } cases[] = {
      {32768, false, 1, 32768, kNone},  // frame shown, no control in it
      {32769, false, 1, 32768, kNextLast}, {65536, true, 32769, 32768, kFirstPrev},
      {65537, true, 65537, 1, kFirstPrev}, {98305, false, 1, 32768, kNextLast},
  };
  // One window serves all cases, so each open also has to undo the last one: after the case that
  // ends at 65537, the next file must start at page 1 again.
  Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.samples);
    const std::string path =
        files.Write("P" + std::to_string(c.samples) + ".000", PeriodicFile(c.samples));
    OpenThroughDialog(path);
    if (c.clickLast) Click("lblLast");
    EXPECT_EQ(window->Session().PageStart(), c.pageStart);
    EXPECT_EQ(List().Count(), c.listed);
    EXPECT_TRUE(NavigationShown());
    EXPECT_EQ(PageControlsShown(), c.controls);
  }
  // From the middle page of three, every control applies.
  Click("lblNext");
  // 98305 samples are 3 x 32768 + 1 and so make four pages; the second has pages on both sides,
  // which is what brings up all four controls.
  EXPECT_EQ(window->Session().PageStart(), 32769);
  EXPECT_EQ(PageControlsShown(), kAll);
}

TEST_F(FrmReaderTest, HistoryFileShowsItsReportAndSaveButNoSamples) {
  const std::string data = files.Write("PLANT.000", PeriodicFile(40000));
  const std::string hst = files.Write("PLANT.HST", HistoryFile(1));
  Start();
  // The data file comes first so that the list and the page controls are filled. Opening the
  // history file then has to clear them, which a fresh window could not prove.
  OpenThroughDialog(data);
  ASSERT_TRUE(NavigationShown());

  OpenThroughDialog(hst);
  std::string expected;
  {
    // The expected text comes from calling OpenTrendFile() directly, so the comparison covers the
    // path from the report to the pane and not the wording of the report itself.
    BinaryFile file(hst);
    MessageRecorder quiet;
    expected = OpenTrendFile(hst, file, quiet).report;
  }
  EXPECT_EQ(window->ReportText(), expected) << "the pane keeps the report, CR LF included";
  EXPECT_EQ(List().Count(), 0);
  EXPECT_FALSE(Control<QPushButton>("cmdSave")->isHidden());
  EXPECT_FALSE(NavigationShown());

  // A data file again hides Save.
  OpenThroughDialog(data);
  EXPECT_TRUE(Control<QPushButton>("cmdSave")->isHidden());
}

TEST_F(FrmReaderTest, HideInvalidLeavesOutMarkedSamples) {
  // Samples 2 and 4 carry the marks -32001 and -32002, and sample 6 lies beyond FilePointer 5.
  // Hiding the invalid ones therefore leaves samples 1, 3 and 5.
  std::vector<int16_t> values = {5, -32001, 7, -32002, 9, 11};
  DataHeaderFields h;
  h.Version = 5;
  h.EngFull = 32000;
  // A raw period of 1000 puts samples one second apart: sample n is at the start time plus n - 1
  // seconds, so sample 3 reads 00:00:02.000.
  h.SamplePeriodRaw = 1000;
  h.StartTime = kStart2005;
  h.FilePointer = 5;  // sample 6 is not written yet
  const std::string path = files.Write("MARKS.000", DataHeaderBytes(h) + Samples2Bytes(values));
  Start();
  Control<QCheckBox>("chkHideInvalid")->setChecked(true);
  OpenThroughDialog(path);
  ASSERT_EQ(List().Count(), 3);
  // Samples left out keep their numbers. Row 1 shows sample 3, so a row index must not be taken
  // for a sample number while samples are hidden.
  EXPECT_EQ(Line(0), "1. 01/01/2005 00:00:00.000 GMT\t5");
  EXPECT_EQ(Line(1), "3. 01/01/2005 00:00:02.000 GMT\t7");
  EXPECT_EQ(Line(2), "5. 01/01/2005 00:00:04.000 GMT\t9");

  Control<QCheckBox>("chkHideInvalid")->setChecked(false);
  OpenThroughDialog(path);
  ASSERT_EQ(List().Count(), 6);
  EXPECT_EQ(Line(1), "2. 01/01/2005 00:00:01.000 GMT\t-32001 [<NA>]");
  EXPECT_EQ(Line(5), "6. 01/01/2005 00:00:05.000 GMT\t11 <Uninitialized data>");
}

TEST_F(FrmReaderTest, ShowDataUncheckedListsNothing) {
  const std::string path = files.Write("TANK.000", PeriodicFile(40000));
  Start();
  OpenThroughDialog(path);
  ASSERT_TRUE(NavigationShown());

  Click("chkShowData");
  // The counter is cleared after the listing from the first open, so that the check for 0 below
  // speaks about the second open alone.
  progress.updates = 0;
  EXPECT_FALSE(Control<QCheckBox>("chkShowData")->isChecked());
  EXPECT_FALSE(Control<QCheckBox>("chkHideInvalid")->isEnabled());
  OpenThroughDialog(path);
  EXPECT_EQ(List().Count(), 0);
  EXPECT_FALSE(NavigationShown());
  // Show Data governs the listing only; the header is still read and its report still shown.
  EXPECT_FALSE(window->ReportText().empty());
  EXPECT_EQ(progress.updates, 0) << "no listing ran";

  Click("chkShowData");
  EXPECT_TRUE(Control<QCheckBox>("chkHideInvalid")->isEnabled());
}

TEST_F(FrmReaderTest, MissingFileIsReportedAndNothingElseChanges) {
  const std::string path = files.Write("TANK.000", PeriodicFile(40000));
  Start();
  OpenThroughDialog(path);
  const std::string missing = files.PathOf("GONE.000");
  OpenThroughDialog(missing);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "File does not exist:" + missing);
  EXPECT_EQ(boxes.shown[0].buttons, MsgButtons::Ok);
  EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Error);
  EXPECT_EQ(PageControlsShown(), kNextLast);
  EXPECT_FALSE(window->ReportText().empty()) << "the old report stays";
  EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor) << "pointer back to normal";
}

// The file disappears between the existence test and the open.
void RemoveBeforeOpen(const std::string& path) { std::filesystem::remove(path); }

// A file that fails to open, in its header or in its first page, is named in
// the message, leaves the window showing the file that was open and does not
// join the recent files.
TEST_F(FrmReaderTest, FailuresWhileOpeningAreReportedAndTheFileIsClosed) {
  // Each case breaks the open at another stage: the file vanishes after the existence test, a
  // header built with 0x0202 is refused, and a read fails at byte 272 + 200 = 472, when the first
  // page is already being listed.
  const struct {
    const char* name;
    std::string bytes;
    std::function<void(const std::string&)> arrange;
    std::string message;  // then ": " and the path
  } cases[] = {
      {"GONE.000", PeriodicFile(10),
       [](const std::string&) { FileFaults::beforeOpen = RemoveBeforeOpen; },
       "Error #53 File not found"},
      {"FORMAT.000", PeriodicFile(10, 0x0202), [](const std::string&) {},
       "Error #5 Invalid procedure call or argument"},
      {"READ.000", PeriodicFile(40000),
       [](const std::string&) { FileFaults::failReadAtOffset = 272 + 2 * 100; },
       "Error #57 Device I/O error"},
  };
  const std::string good = files.Write("TANK.000", PeriodicFile(40000));
  Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The fault settings are static and outlive a pass, so they are cleared before the good file
    // is opened and again right after the attempt that should fail.
    FileFaults::Reset();
    OpenThroughDialog(good);
    ASSERT_EQ(PageControlsShown(), kNextLast);
    // A selection other than the first line gives the failed open something to lose: the list must
    // come back with sample 7 still current, not merely with the right number of lines.
    List().SelectSample(7);
    const std::string report = window->ReportText();
    const QString title = window->windowTitle();
    boxes.shown.clear();

    const std::string path = files.Write(c.name, c.bytes);
    c.arrange(path);
    OpenThroughDialog(path);
    FileFaults::Reset();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, c.message + ": " + path);
    // The window as it was.
    EXPECT_EQ(window->Session().DataFile(), good);
    EXPECT_EQ(window->ReportText(), report);
    EXPECT_EQ(window->windowTitle(), title);
    EXPECT_EQ(window->BoxPath(), good);
    EXPECT_EQ(List().Count(), 32768);
    EXPECT_EQ(List().CurrentSample(), 7);
    // The good file is opened anew in each pass and is still listed once, while the path that
    // failed is absent.
    EXPECT_EQ(window->Recent().Paths(), std::vector<std::string>{good});
    EXPECT_EQ(boxes.shown[0].buttons, MsgButtons::Ok);
    EXPECT_EQ(boxes.shown[0].icon, MsgIcon::None);
    EXPECT_EQ(OpenFileCount(), 0);
    EXPECT_FALSE(progress.Visible());
    EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(NavigationShown());
    EXPECT_EQ(PageControlsShown(), kNextLast) << "page controls keep their state";
    EXPECT_TRUE(List().Visible());
    EXPECT_FALSE(window->Busy());
  }
}

TEST_F(FrmReaderTest, CancelledListingSetsUpThePageControlsForTwoSamples) {
  const std::string path = files.Write("TANK.000", PeriodicFile(40000));
  Start();
  // An update comes before its sample is added, so a cancel at the update for sample 2,000 leaves
  // 1,999 lines. Those lines stay in the list.
  progress.cancelAtUpdate = 3;  // the update at sample 2,000
  OpenThroughDialog(path);
  EXPECT_EQ(List().Count(), 1999);
  EXPECT_TRUE(List().Visible());
  EXPECT_TRUE(NavigationShown());
  // The file has two pages, yet after a cancel the frame is shown with no page control in it, so
  // the user cannot page on from a partial listing.
  EXPECT_EQ(PageControlsShown(), kNone);
  EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(FrmReaderTest, CommandsAreRefusedWhileAListingRuns) {
  const std::string path = files.Write("TANK.000", PeriodicFile(40000));
  Start();
  OpenThroughDialog(path);
  ASSERT_FALSE(Control<QLabel>("lblNext")->isHidden());
  Control<QLineEdit>("txtfile")->setText(QString::fromStdString(path));

  int dialogs = 0;
  window->SetOpenDialog([&](const std::string&, const std::string&, int32_t) {
    ++dialogs;
    return path;
  });
  // Runs inside the listing, at each progress update, and clicks a page control and Open there.
  // Without the busy check, a second command would start while the first is still filling the
  // list.
  progress.duringUpdate = [&] {
    QTest::mouseClick(Control<QLabel>("lblNext"), Qt::LeftButton);
    QTest::mouseClick(Control<QPushButton>("cmdOpen"), Qt::LeftButton);
    EXPECT_TRUE(window->Busy());
    EXPECT_EQ(window->cursor().shape(), Qt::WaitCursor);
  };
  Click("lblLast");
  // The callback is removed before the checks, because it would go on clicking during any later
  // listing.
  progress.duringUpdate = nullptr;
  // Guards the checks below: with no progress update the callback would never have clicked, and
  // the counts would look right without proving anything.
  EXPECT_GT(progress.updates, 0);
  EXPECT_EQ(dialogs, 0);
  EXPECT_EQ(window->Session().PageStart(), 32769) << "the clicks during the listing did not run";
  EXPECT_EQ(List().Count(), 40000 - 32768);
  EXPECT_FALSE(window->Busy());
}

TEST_F(FrmReaderTest, EnterInTheFileBoxPressesOpen) {
  Start();
  int dialogs = 0;
  window->SetOpenDialog([&](const std::string&, const std::string&, int32_t) {
    ++dialogs;
    return std::string();
  });
  auto* box = Control<QLineEdit>("txtfile");
  // Return in the box has to reach the default button, which is Open. The dialog returns no path,
  // so the count of dialogs is the one thing that changes.
  box->setFocus();
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(dialogs, 1);
  // The second key is the keypad's Enter, sent to another control, so neither the key nor the
  // focus may matter.
  QTest::keyClick(Control<QCheckBox>("chkShowData"), Qt::Key_Enter);
  EXPECT_EQ(dialogs, 2);
}

TEST_F(FrmReaderTest, ClosingDuringAListingStopsItAndKeepsTheSettings) {
  const std::string path = files.Write("TANK.000", PeriodicFile(40000));
  Start();
  Control<QCheckBox>("chkHideInvalid")->setChecked(true);
  progress.duringUpdate = [&] {
    // Closes the window from within its own listing. The window object has to outlive the close,
    // because the listing is still on the call stack and must return through it.
    if (progress.updates == 2) window->close();
  };
  OpenThroughDialog(path);
  progress.duringUpdate = nullptr;
  EXPECT_EQ(List().Count(), 999) << "the update during which the window closed stops the listing";
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(window->Busy());
  EXPECT_EQ(OpenFileCount(), 0);
  // The close came in the middle of the open, and still the new path and the check box are stored.
  // The file box must therefore be set before the listing starts.
  QSettings stored(QSettings::IniFormat, QSettings::UserScope, "Korvane", "Korvane");
  EXPECT_EQ(stored.value("Settings/LastFile").toString().toStdString(), path);
  EXPECT_EQ(stored.value("Settings/HideInvalid").toString(), "1");
}

// Resizing a window takes effect only once events are processed. qWaitFor() runs the event loop
// until the condition holds and gives up with false after 5 seconds.
bool WaitUntil(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 5000); }

// Inner size in layout units, for a window whose frame the offscreen platform
// leaves at 0.
float InnerWidthUnits(const QWidget& w) { return PixelsToLayoutX(w, w.width()); }
float InnerHeightUnits(const QWidget& w) { return PixelsToLayoutY(w, w.height()); }

TEST_F(FrmReaderTest, ResizeKeepsTheLeastSizeAndLaysOutTheControls) {
  Start();
  // Far below the least size on purpose: the window has to grow back by itself, which happens
  // later through events and is why the test waits.
  window->resize(100, 60);
  // The outer size (frame included) becomes the least size, never below the
  // layout's own 6855 x 3000; the inner size is that less the frame.
  const int leastWidth = window->LeastOuterSize().width();
  const int leastHeight = window->LeastOuterSize().height();
  EXPECT_GE(leastWidth, LayoutToPixelsX(*window, 6855));
  EXPECT_GE(leastHeight, LayoutToPixelsY(*window, 3000));
  ASSERT_TRUE(WaitUntil([&] {
    return window->frameGeometry().width() == leastWidth &&
           window->frameGeometry().height() == leastHeight;
  })) << window->frameGeometry().width()
      << " x " << window->frameGeometry().height();
  // Frame width is the outer width less the inner one, so this holds with a frame of 0 as well as
  // with a real one.
  EXPECT_EQ(window->width(), leastWidth - (window->frameGeometry().width() - window->width()));

  // At the least size nothing changes any more.
  window->resize(window->width(), window->height() + 10);
  ASSERT_TRUE(WaitUntil([&] { return window->frameGeometry().height() == leastHeight + 10; }));
  EXPECT_EQ(window->frameGeometry().width(), leastWidth);

  const QSize big(LayoutToPixelsX(*window, 15000), LayoutToPixelsY(*window, 9000));
  window->resize(big);
  ASSERT_TRUE(WaitUntil([&] { return window->size() == big; }))
      << window->width() << " x " << window->height();
  // The size is read back from the window instead of using 15000 and 9000, since whole pixels may
  // not hit those values exactly and the expected positions below depend on it.
  const float W = InnerWidthUnits(*window);
  const float H = InnerHeightUnits(*window);
  const auto px = [&](double units) { return LayoutToPixelsX(*window, units); };
  EXPECT_FLOAT_EQ(window->SplitRatio, 0.47f);
  // For a width of 15000 the splitter stands at 15000 x 0.47 = 7050, and the other pane positions
  // follow from it.
  EXPECT_NEAR(window->SplitterRect().left, W * 0.47f, 0.01);
  EXPECT_EQ(Control<QFrame>("fraFile")->width(), px(W - 240));
  auto* open = Control<QPushButton>("cmdOpen");
  // Positions count from the right edge of the file frame, which is W - 240 wide. At 15000 units
  // Open lands at 13665 and Save, one button and one gap further left, at 12570.
  EXPECT_EQ(open->x(), px(W - 240 - 975 - 120));
  EXPECT_EQ(Control<QPushButton>("cmdHelp")->x(), open->x());
  EXPECT_EQ(Control<QPushButton>("cmdSave")->x(), px(W - 240 - 975 - 120 - 975 - 120));
  EXPECT_EQ(Control<QLineEdit>("txtfile")->geometry().right() + 1, px(W - 240 - 975 - 240));
  const auto list = window->ListRect();
  const auto report = window->ReportRect();
  // With 15000 x 9000 units the report is 7050 - 120 = 6930 wide and 9000 - 1560 = 7440 high. The
  // list starts at 7130, is 7750 wide, and is 7440 - 255 - 120 = 7065 high, which leaves room for
  // the page controls beneath it.
  EXPECT_NEAR(report.width, window->SplitterRect().left - 120, 0.01);
  EXPECT_NEAR(report.height, H - 1560, 0.01);
  EXPECT_NEAR(list.left, window->SplitterRect().left + 80, 0.01);
  EXPECT_NEAR(list.left + list.width, W - 120, 0.01);
  EXPECT_NEAR(list.height, report.height - 255 - 120, 0.01);
  auto* nav = Control<QWidget>("fraNavigation");
  // QRect::right() is the last pixel inside the rectangle, so 1 is added to get the edge.
  EXPECT_EQ(nav->geometry().right() + 1, Control<QListView>("lstData")->geometry().right() + 1);
  EXPECT_EQ(nav->y(), LayoutToPixelsY(*window, 1440 + list.height + 120));
}

TEST_F(FrmReaderTest, SplitterDropRules) {
  Start();
  const QSize size(LayoutToPixelsX(*window, 12000), LayoutToPixelsY(*window, 8000));
  window->resize(size);
  ASSERT_TRUE(WaitUntil([&] { return window->size() == size; }))
      << window->width() << " x " << window->height();
  auto* list = Control<QListView>("lstData");
  auto* report = Control<QPlainTextEdit>("rtfDescription");
  const float W = InnerWidthUnits(*window);

  // A drop on the list counts from the list's left edge less the 80 units between splitter and
  // list; one on the report counts from the report's left edge. At 12000 units the list starts at
  // 5720, so a drop at 500 moves the splitter to 6140, and one at 0 gives 5640, where it already
  // was. Drops past the list's width or at 0 and below on the report are ignored.
  const struct {
    const char* what;
    bool onList;
    float x;
    bool moves;
    float offset;  // from the target's left edge
  } cases[] = {
      {"list at 500", true, 500, true, 420},
      {"list at 0", true, 0, true, -80},
      {"list beyond its width", true, 1e6f, false, 0},
      {"report at 2000", false, 2000, true, 2000},
      {"report at 0", false, 0, false, 0},
      {"report at -10", false, -10, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Setting the ratio moves nothing until LayOut() computes the rectangles from it, so both are
    // needed to give each case the same start.
    window->SplitRatio = 0.47f;
    window->LayOut();
    const float before = window->SplitterRect().left;
    const float targetLeft = c.onList ? window->ListRect().left : window->ReportRect().left;
    // The cast gives both branches the common type QWidget*, which the compiler cannot find
    // between the two pane types on its own.
    window->SplitterDropped(c.onList ? static_cast<QWidget*>(list) : report, c.x);
    const float expected = c.moves ? targetLeft + c.offset : before;
    EXPECT_NEAR(window->SplitterRect().left, expected, 0.01);
    EXPECT_NEAR(window->SplitRatio, expected / W, 1e-6);
    EXPECT_NEAR(window->ListRect().left, expected + 80, 0.01);
  }
  // Dropped elsewhere (on the file frame): nothing changes.
  window->SplitRatio = 0.47f;
  window->LayOut();
  window->SplitterDropped(Control<QFrame>("fraFile"), 500);
  EXPECT_FLOAT_EQ(window->SplitRatio, 0.47f);
}

TEST_F(FrmReaderTest, SplitterDraggedWithTheMouse) {
  Start();
  const QSize size(LayoutToPixelsX(*window, 12000), LayoutToPixelsY(*window, 8000));
  window->resize(size);
  ASSERT_TRUE(WaitUntil([&] { return window->size() == size; }))
      << window->width() << " x " << window->height();
  auto* splitter = Control<QWidget>("picSplitter");
  auto* list = Control<QListView>("lstData");
  const float listLeft = window->ListRect().left;

  // Press on the splitter, release 40 pixels into the list.
  const QPoint release = splitter->mapFrom(window.get(), QPoint(list->x() + 40, list->y() + 30));
  // The widget that was pressed receives the move and the release too, in its own coordinates, so
  // the release point was mapped from the window to the splitter beforehand.
  QTest::mousePress(splitter, Qt::LeftButton, {}, QPoint(2, 30));
  QTest::mouseMove(splitter, release);
  QTest::mouseRelease(splitter, Qt::LeftButton, {}, release);
  const float x = PixelsToLayoutX(*window, 40);
  // The 40 pixels become the drop position on the list, and the list rule then takes off the 80
  // units.
  EXPECT_NEAR(window->SplitterRect().left, listLeft + x - 80, 0.5);
  EXPECT_EQ(list->x(), splitter->geometry().right() + 1);
}

TEST_F(FrmReaderTest, PaneWidthsStayAtZeroOrMore) {
  Start();
  const QSize wide(LayoutToPixelsX(*window, 30000), LayoutToPixelsY(*window, 8000));
  window->resize(wide);
  ASSERT_TRUE(WaitUntil([&] { return window->size() == wide; }))
      << window->width() << " x " << window->height();
  // Splitter to the far right of a wide window, then the window made narrow.
  window->SplitterDropped(Control<QListView>("lstData"), window->ListRect().width - 1);
  // The drop leaves the splitter at about 29799 of 30000 units, a ratio of 0.993. At a width of
  // 6855 that puts the list's left edge near 6889, past the right edge, so the plain subtraction
  // would give a negative width.
  const int narrow = window->LeastOuterSize().width();
  window->resize(narrow, wide.height());
  ASSERT_TRUE(WaitUntil([&] { return window->width() == narrow; }));
  EXPECT_GE(window->ListRect().width, 0);
  EXPECT_GE(window->ReportRect().width, 0);
  EXPECT_GE(Control<QListView>("lstData")->width(), 0);
  EXPECT_LE(Control<QListView>("lstData")->geometry().right(), window->width());
}

TEST_F(FrmReaderTest, ListLinesAlignTheirValuesAtTheTabStop) {
  Start();
  auto* list = Control<QListView>("lstData");
  List().Clear();
  List().AddItem("1.\tI");
  List().AddItem("22222.\tI");
  QCoreApplication::processEvents();
  const QImage image = list->viewport()->grab().toImage();
  const int rowHeight = list->sizeHintForRow(0);
  ASSERT_GT(rowHeight, 0);
  // Leftmost ink right of the first 130 dialog units in each row.
  const qreal stop = List().TabStopPixels().at(0);
  // Scans column by column from just left of the tab stop and returns the x of the first dark
  // pixel within the row, or -1 if there is none.
  const auto inkFrom = [&](int row) {
    for (int x = static_cast<int>(stop) - 2; x < image.width(); ++x) {
      for (int y = row * rowHeight; y < (row + 1) * rowHeight; ++y) {
        if (qGray(image.pixel(x, y)) < 128) return x;
      }
    }
    return -1;
  };
  const int first = inkFrom(0);
  // Rules out -1, since two rows without any ink would also compare equal.
  EXPECT_GT(first, 0);
  EXPECT_EQ(first, inkFrom(1));
  // A dialog unit is a quarter of the average width of the 52 letters.
  const QFontMetricsF metrics(list->font());
  const qreal unit =
      metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52 / 4;
  // 130 units are 32.5 average letter widths and 150 units are 37.5, so the stops follow the
  // list's font and are not fixed pixel positions.
  EXPECT_NEAR(stop, 130 * unit, 0.01);
  EXPECT_NEAR(List().TabStopPixels().at(1), 150 * unit, 0.01);
}

TEST_F(FrmReaderTest, ListScrollsToItsWidestLine) {
  Start();
  auto* list = Control<QListView>("lstData");
  const std::vector<std::string> lines = {"1.\tshort", "2.\t" + std::string(400, 'W'), "3.\tshort"};
  std::string text;
  std::vector<uint32_t> ends;
  // The lines are joined without separators, and ends holds the offset just past each one: 8, 411
  // and 419 for these three.
  for (const std::string& line : lines) {
    text += line;
    ends.push_back(static_cast<uint32_t>(text.size()));
  }
  // Covers all four ways to fill the list, because its width has to come out the same whether it
  // was hidden or visible, and filled line by line or in one run.
  for (bool hiddenWhileFilled : {true, false}) {
    for (bool inOneRun : {false, true}) {
      SCOPED_TRACE(testing::Message() << hiddenWhileFilled << inOneRun);
      List().SetVisible(!hiddenWhileFilled);
      List().Clear();
      if (inOneRun) {
        List().AddItems(text, ends, std::vector<int32_t>{1, 2, 3});
      } else {
        for (const std::string& line : lines) List().AddItem(line);
      }
      List().SetVisible(true);
      QCoreApplication::processEvents();
      ASSERT_EQ(List().Count(), 3);
      for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(List().Item(row).toStdString(), lines[static_cast<std::size_t>(row)]);
      }
      const int wide = QFontMetrics(list->font()).horizontalAdvance(QString(400, 'W'));
      // The largest scroll position plus the visible width is the full width that can be reached,
      // and it must cover the 400 letters of the middle line.
      EXPECT_GE(list->horizontalScrollBar()->maximum() + list->viewport()->width(), wide);
    }
  }
}

}  // namespace
