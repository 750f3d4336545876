// The main window on the desktop: opening by path (the file argument, a drop,
// the recent files), the title, the keys, Go to time, copying lines, the check
// boxes acting at once with the page label, and the window's place restored.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <filesystem>

#include "ReaderFixture.h"
#include "frmHelp.h"

namespace {

using namespace readertest;

constexpr int64_t kSeconds1601To2005 = 11644473600LL + kStart2005;

class ReaderDesktopTest : public FrmReaderTest {
 protected:
  // Start() alone does not make the window active. Shortcuts depend on the active window and
  // focus, so tests that press keys begin here.
  frmReader& StartActive() {
    Start();
    QApplication::setActiveWindow(window.get());
    QCoreApplication::processEvents();
    return *window;
  }
  // Sends the key to the given target, else to the widget with the focus, else to the window, and
  // processes events so that its effect is complete on return.
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, QWidget* target = nullptr) {
    QTest::keyClick(target                  ? target
                    : window->focusWidget() ? window->focusWidget()
                                            : window.get(),
                    static_cast<Qt::Key>(key), modifiers);
    QCoreApplication::processEvents();
  }
  // Plays a drag of a URI list into the window, first the enter event and then the drop. The drop
  // is sent only if the enter was accepted, as on a real desktop; the ASSERT otherwise leaves this
  // helper, not the calling test.
  void Drop(const QByteArray& uriList) {
    QMimeData data;
    data.setData("text/uri-list", uriList);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &enter);
    ASSERT_TRUE(enter.isAccepted()) << "the window takes the drag";
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &drop);
  }
  // A hidden label counts as empty, so old text kept in it cannot pass for a page being shown.
  QString PageLabel() const {
    const QLabel* label = Control<QLabel>("lblPage");
    return label->isHidden() ? QString() : label->text();
  }
  std::vector<std::string> Messages() const { return boxes.Texts(); }
  QListView* lstData() const { return Control<QListView>("lstData"); }
};

TEST_F(ReaderDesktopTest, OpenPathActsAsTheOpenDialogAndNamesTheFileInTheTitle) {
  const std::string data = files.Write("DEMO.000", PeriodicFile(100));
  const std::string history = files.Write("DEMO.HST", HistoryFile(1));
  Start();
  EXPECT_EQ(window->windowTitle(), "Halvex Korvane") << "no file: the plain title";

  window->OpenPath(data);
  EXPECT_EQ(Control<QLineEdit>("txtfile")->text().toStdString(), data);
  EXPECT_EQ(window->windowTitle(), QString::fromUtf8("DEMO.000 \u2014 Halvex Korvane"));
  EXPECT_EQ(List().Count(), 100);
  EXPECT_EQ(window->Session().DataFile(), data);

  window->OpenPath(history);
  EXPECT_EQ(window->windowTitle(), QString::fromUtf8("DEMO.HST \u2014 Halvex Korvane"));
  EXPECT_FALSE(Control<QPushButton>("cmdSave")->isHidden());
  // A history file lists no samples, so the session must drop the data file opened before it;
  // otherwise the check boxes and page commands could still act on that file.
  EXPECT_TRUE(window->Session().DataFile().empty());

  // A missing file: the usual message, the window stays up as it was.
  const std::string missing = files.PathOf("GONE.000");
  window->OpenPath(missing);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "File does not exist:" + missing);
  EXPECT_EQ(boxes.shown[0].icon, MsgIcon::Error);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), QString::fromUtf8("DEMO.HST \u2014 Halvex Korvane"));
}

TEST_F(ReaderDesktopTest, AMissingFileAtStartLeavesTheWindowEmpty) {
  Start();
  window->OpenPath(files.PathOf("NONE.HST"));
  EXPECT_EQ(Messages(),
            std::vector<std::string>{"File does not exist:" + files.PathOf("NONE.HST")});
  EXPECT_EQ(window->windowTitle(), "Halvex Korvane");
  EXPECT_TRUE(Control<QPlainTextEdit>("rtfDescription")->toPlainText().isEmpty());
  EXPECT_EQ(List().Count(), 0);
  EXPECT_FALSE(NavigationShown());
}

TEST_F(ReaderDesktopTest, ANameThatIsNotUtf8OpensByArgumentAndByDrop) {
  // "Tänk" in Latin-1: the byte E4 alone is no UTF-8.
  const std::string latin1 = files.Write("T\xe4nk.000", PeriodicFile(20));
  Start();
  window->OpenPath(latin1);
  // boxes.shown[0] is evaluated only when the expectation fails, that is, when there is at least
  // one message, so the index is valid.
  EXPECT_TRUE(boxes.shown.empty()) << boxes.shown[0].text;
  EXPECT_EQ(List().Count(), 20);
  // A QString cannot carry the lone byte E4 unchanged, so the path has to be kept as bytes beside
  // the displayed text. Reading it back from the text would name another file.
  EXPECT_EQ(window->BoxPath(), latin1) << "the bytes behind the box text";
  EXPECT_TRUE(window->windowTitle().endsWith(QString::fromUtf8(".000 \u2014 Halvex Korvane")));

  // Emptied so that the 20 lines counted next can come from the drop alone.
  List().Clear();
  // The slashes are left as they are and the byte E4 becomes %E4, which keeps the exact file name
  // through the URI.
  Drop("file://" + QByteArray::fromStdString(latin1).toPercentEncoding("/") + "\r\n");
  EXPECT_TRUE(boxes.shown.empty());
  EXPECT_EQ(List().Count(), 20);

  // Once the user edits the box, its text is the path.
  Control<QLineEdit>("txtfile")->setText(QString::fromStdString(files.PathOf("B.000")));
  EXPECT_EQ(window->BoxPath(), files.PathOf("B.000"));
}

TEST_F(ReaderDesktopTest, DropOpensTheFirstRegularFileAndIgnoresFolders) {
  const std::string first = files.Write("A.000", PeriodicFile(5));
  const std::string second = files.Write("B.000", PeriodicFile(7));
  std::filesystem::create_directory(files.PathOf("folder"));
  Start();
  // The folder comes first, so taking just the first entry would fail. The sample counts tell the
  // files apart: 5 lines mean A.000 was opened, 7 would mean B.000.
  Drop("file://" + QByteArray::fromStdString(files.PathOf("folder")) + "\r\nfile://" +
       QByteArray::fromStdString(first) + "\r\nfile://" + QByteArray::fromStdString(second) +
       "\r\n");
  EXPECT_EQ(List().Count(), 5);
  EXPECT_EQ(window->Session().DataFile(), first);

  // Only a folder: nothing happens.
  Drop("file://" + QByteArray::fromStdString(files.PathOf("folder")) + "\r\n");
  EXPECT_EQ(window->Session().DataFile(), first);
  EXPECT_TRUE(boxes.shown.empty());

  // A drag that carries no local file is not taken.
  QMimeData text;
  text.setText("words");
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window.get(), &enter);
  EXPECT_FALSE(enter.isAccepted());
}

TEST_F(ReaderDesktopTest, RecentFilesFromTheFileBoxMenuAndAcrossRuns) {
  std::vector<std::string> paths;
  for (const char* name : {"A.000", "B.000", "C.HST"}) {
    // The third character of the name picks the content: H in C.HST makes a history file, 0 in the
    // other two a data file.
    paths.push_back(files.Write(name, name[2] == 'H' ? HistoryFile(1) : PeriodicFile(3)));
  }
  Start();
  for (const std::string& path : paths) OpenThroughDialog(path);
  OpenThroughDialog(paths[0]);  // again: to the top, once
  // Opening A, B and C gives C, B, A with the newest first. Opening A again moves it up instead of
  // adding it twice, which gives A, C, B.
  EXPECT_EQ(window->Recent().Paths(), (std::vector<std::string>{paths[0], paths[2], paths[1]}));

  window->ShowRecentMenu();
  QMenu* menu = window->RecentMenu();
  ASSERT_EQ(menu->actions().size(), 3);
  // Entries are numbered from 1, and the ampersand makes the digit the entry's access key. The
  // entry at index 2 is therefore number 3.
  EXPECT_EQ(menu->actions()[2]->text().toStdString(), "&3  " + paths[1]);
  menu->actions()[2]->trigger();
  // trigger() runs the action without closing the menu, so it is hidden by hand.
  menu->hide();
  EXPECT_EQ(window->Session().DataFile(), paths[1]);
  EXPECT_EQ(window->Recent().Paths()[0], paths[1]);

  // A file gone since: the usual message, and it leaves the list.
  std::filesystem::remove(paths[2]);
  window->ShowRecentMenu();
  // Opening B moved it to the top, so the order is now B, A, C and index 2 is C.HST, the file just
  // removed.
  menu->actions()[2]->trigger();
  menu->hide();
  EXPECT_EQ(Messages(), std::vector<std::string>{"File does not exist:" + paths[2]});
  EXPECT_EQ(window->Recent().Paths(), (std::vector<std::string>{paths[1], paths[0]}));
  EXPECT_EQ(Control<QLineEdit>("txtfile")->text().toStdString(), paths[1])
      << "the box names the open file again";

  // Kept beside LastFile for the next start.
  Control<QLineEdit>("txtfile")->setText(QString::fromStdString(paths[2]));
  // The box now names a file that is gone and is not in the recent list. After the restart the box
  // must show it while the list is unchanged, so the two are stored apart.
  window->close();
  Start();
  EXPECT_EQ(window->Recent().Paths(), (std::vector<std::string>{paths[1], paths[0]}));
  EXPECT_EQ(Control<QLineEdit>("txtfile")->text().toStdString(), paths[2])
      << "LastFile keeps its meaning: the file box's text";
}

TEST_F(ReaderDesktopTest, PageKeysActWhereTheirPageControlIsShown) {
  files.Write("T.000", PeriodicFile(70000));
  StartActive();
  OpenThroughDialog(files.PathOf("T.000"));
  lstData()->setFocus();
  // 70000 samples make three pages, starting at 1, 32769 and 65537. The steps build on each other:
  // each starts from the page the one before left, and a key whose page control is hidden must
  // change nothing.
  const struct {
    int key;
    Qt::KeyboardModifiers modifiers;
    int32_t pageStart;
  } steps[] = {
      {Qt::Key_PageUp, Qt::NoModifier, 1},  // no previous page: nothing
      {Qt::Key_Home, Qt::ControlModifier, 1},
      {Qt::Key_PageDown, Qt::NoModifier, 32769},
      {Qt::Key_PageDown, Qt::NoModifier, 65537},
      {Qt::Key_PageDown, Qt::NoModifier, 65537},  // the last page: nothing
      {Qt::Key_PageUp, Qt::NoModifier, 32769},
      {Qt::Key_End, Qt::ControlModifier, 65537},
      {Qt::Key_End, Qt::ControlModifier, 65537},
      {Qt::Key_Home, Qt::ControlModifier, 1},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(QKeySequence(step.key | step.modifiers).toString().toStdString());
    Key(step.key, step.modifiers);
    EXPECT_EQ(window->Session().PageStart(), step.pageStart);
    // The first line's sample number is checked as well, so the session's page and the listed page
    // cannot drift apart.
    EXPECT_EQ(List().SampleNumber(0), step.pageStart);
  }
  // In the report pane the same keys scroll the report.
  auto* report = Control<QPlainTextEdit>("rtfDescription");
  // 500 lines are far more than the pane can show, so there is something to scroll.
  report->setPlainText(QString("line\n").repeated(500));
  report->setFocus();
  Key(Qt::Key_PageDown, Qt::NoModifier, report);
  // The last step above went back to page 1, so a key that also reached the paging would move this
  // to 32769.
  EXPECT_EQ(window->Session().PageStart(), 1);
  EXPECT_GT(report->verticalScrollBar()->value(), 0);
}

TEST_F(ReaderDesktopTest, CommandKeys) {
  files.Write("PLANT.000", PeriodicFile(10));
  const std::string history = files.Write("PLANT.HST", HistoryFile(1));
  StartActive();
  int dialogs = 0;
  window->SetOpenDialog([&](const std::string&, const std::string&, int32_t) {
    ++dialogs;
    return files.PathOf("PLANT.000");
  });
  Key(Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(window->Session().DataFile(), files.PathOf("PLANT.000"));

  // Save is hidden for a data file, and its shortcut has to follow that. The missing CSV proves
  // that nothing was exported before the history file is opened.
  Key(Qt::Key_S, Qt::ControlModifier);  // a data file: no Save
  EXPECT_FALSE(std::filesystem::exists(files.PathOf("PLANT.csv")));
  window->OpenPath(history);
  Key(Qt::Key_S, Qt::ControlModifier);
  EXPECT_TRUE(std::filesystem::exists(files.PathOf("PLANT.csv")));
  EXPECT_TRUE(boxes.Saw("Saved data to: "));

  int prompts = 0;
  // Returns no value, as when the prompt is dismissed, so the count shows that the key reached the
  // prompt without going to any time.
  window->SetTimePrompt([&](const QString&) {
    ++prompts;
    return std::nullopt;
  });
  window->OpenPath(files.PathOf("PLANT.000"));
  Key(Qt::Key_G, Qt::ControlModifier);
  EXPECT_EQ(prompts, 1);

  Key(Qt::Key_F1);
  EXPECT_TRUE(frmHelp::Instance().isVisible());
  // The help window is one shared instance that outlives this test, so it is closed here.
  frmHelp::Instance().close();
}

TEST_F(ReaderDesktopTest, GoToTimeShowsThePageAndSelectsTheLine) {
  // Periodic: sample n at 2005-01-01 + (n - 1) s.
  files.Write("P.000", PeriodicFile(70000));
  // Events: sample n at 2005-01-01 + 3 n s, 40,000 of them.
  DataHeaderFields h;
  h.Version = 5;
  h.HistoryType = 4;
  h.StartEvNo = 1;
  // The end number is one past the last event: 40,000 events numbered from 1 end at 40001.
  h.EndEvNo = 40001;
  std::vector<EventSample12> events(40000);
  for (int32_t n = 1; n <= 40000; ++n) {
    events[static_cast<std::size_t>(n - 1)] = {n, static_cast<int32_t>(kStart2005 + 3 * n), 0};
  }
  files.Write("E.000", DataHeaderBytes(h) + Events12Bytes(events));
  Start();
  QString typed;
  QString offered;
  // The callback reads typed by reference, so each case sets its answer before calling GoToTime().
  // It also keeps the text the prompt was offered.
  window->SetTimePrompt([&](const QString& initial) {
    offered = initial;
    return std::optional<QString>(typed);
  });
  // The target is the first sample at or after the time. In P.000, 09:46:40 is 35200 s after the
  // start, so sample 35201, and 09:46:39.5 rounds up to the same one. In E.000, 01/02/2005
  // 06:00:02 is 108002 s; event 36000 is at 108000 s, so 36001 at 108003 s is chosen. Its page
  // starts at 32769, while event 32401 still lies on page 1.
  const struct {
    const char* file;
    const char* time;
    int32_t pageStart;
    int64_t selected;  // sample number of the selected line; 0: a message instead
    const char* message;
  } cases[] = {
      {"P.000", "01/01/2005 09:46:40", 32769, 35201, ""},
      {"P.000", "2005-01-01T09:46:39.5Z", 32769, 35201, ""},
      {"P.000", "01/01/2005 00:00:00.000 GMT", 1, 1, ""},
      // A line pasted from the list stands for its time.
      {"P.000", "35201. 01/01/2005 09:46:40.000 GMT\t3.5", 32769, 35201, ""},
      {"E.000", "  36001. 12749133600123 [01/02/2005 06:00:02.000 GMT]\t1", 32769, 36001, ""},
      {"P.000", "at 01/01/2005 09:46:40.000 GMT", 1, 0,
       "Not a time: \"at 01/01/2005 09:46:40.000 GMT\" (a time is written mm/dd/yyyy "
       "hh:nn:ss.ttt or ISO 8601 (yyyy-mm-ddThh:mm:ss.fffZ)). Type it as the list shows it "
       "(mm/dd/yyyy hh:nn:ss.ttt) or in ISO 8601 (yyyy-mm-ddThh:mm:ss), in UTC."},
      {"P.000", "12/31/2004 23:59:59", 1, 0,
       "12/31/2004 23:59:59.000 GMT lies before this data file: its first sample is at "
       "01/01/2005 00:00:00.000 GMT.\n\n"},
      {"P.000", "2005-01-02", 1, 0,
       "01/02/2005 00:00:00.000 GMT lies after this data file: no sample is at or after it (the "
       "latest is at 01/01/2005 19:26:39.000 GMT).\n\n"},
      {"E.000", "01/01/2005 27:00:00", 1, 0,
       "Not a time: \"01/01/2005 27:00:00\" (no hour 27). Type it as the list shows it (mm/dd/yyyy "
       "hh:nn:ss.ttt) or in ISO 8601 (yyyy-mm-ddThh:mm:ss), in UTC."},
      {"E.000", "01/02/2005 06:00:02", 32769, 36001, ""},
      {"E.000", "01/02/2005 03:00:01", 1, 32401, ""},
      {"E.000", "01/01/2005 00:00:04", 1, 2, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.time);
    // Opening the file anew puts each case back on page 1, so the page found afterwards is the
    // work of GoToTime().
    window->OpenPath(files.PathOf(c.file));
    boxes.shown.clear();
    typed = QString::fromLatin1(c.time);
    window->GoToTime();
    if (c.selected == 0) {
      // An answer about the data file ends with a blank line and its path.
      std::string message = c.message;
      if (message.ends_with("\n\n")) message += files.PathOf(c.file);
      EXPECT_EQ(Messages(), std::vector<std::string>{message});
      // A time that is refused must leave the page where it was.
      EXPECT_EQ(window->Session().PageStart(), 1);
      continue;
    }
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(window->Session().PageStart(), c.pageStart);
    const QModelIndexList selected = lstData()->selectionModel()->selectedIndexes();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(List().SampleNumber(selected[0].row()), c.selected);
    // The current index has to move with the selection, because the arrow keys go on from there.
    EXPECT_EQ(lstData()->currentIndex(), selected[0]);
  }
  // The dialog starts with the selected line's time.
  window->GoToTime();
  // The last case asked for 4 s and selected event 2 at 2 x 3 = 6 s. The prompt offers the time of
  // that line, not the text typed before.
  EXPECT_EQ(offered, "01/01/2005 00:00:06.000");

  // Without a listed data file there is nothing to go to.
  Control<QCheckBox>("chkShowData")->setChecked(false);
  boxes.shown.clear();
  window->GoToTime();
  EXPECT_EQ(Messages(),
            std::vector<std::string>{"Go to time needs a data file open with Show Data checked."});
}

TEST_F(ReaderDesktopTest, CopyPutsTheSelectedLinesOnTheClipboard) {
  files.Write("T.000", PeriodicFile(10));
  StartActive();
  OpenThroughDialog(files.PathOf("T.000"));
  QListView* list = lstData();
  list->setFocus();
  // Click the 2nd line, Ctrl-click the 5th, Shift-click... as a user selects.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                    list->visualRect(list->model()->index(1, 0)).center());
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                    list->visualRect(list->model()->index(4, 0)).center());
  // The range runs from the line clicked last, row 4, to row 6, and the earlier pick of row 1
  // stays selected.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                    list->visualRect(list->model()->index(6, 0)).center());
  Key(Qt::Key_C, Qt::ControlModifier, list);
  // The lines come in list order, and each ends with a newline, the last one included.
  const QString expected =
      List().Item(1) + "\n" + List().Item(4) + "\n" + List().Item(5) + "\n" + List().Item(6) + "\n";
  EXPECT_EQ(QApplication::clipboard()->text(), expected);

  // Ctrl+A and the context menu's Copy: every line.
  QApplication::clipboard()->clear();
  // The clipboard was emptied first, so the text counted below cannot be left over from the first
  // copy.
  Key(Qt::Key_A, Qt::ControlModifier, list);
  QAction* copy = list->findChild<QAction*>("actCopyLines");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(list->contextMenuPolicy(), Qt::ActionsContextMenu);
  EXPECT_TRUE(list->actions().contains(copy));
  copy->trigger();
  EXPECT_EQ(QApplication::clipboard()->text().count('\n'), 10);
  EXPECT_TRUE(QApplication::clipboard()->text().startsWith(List().Item(0) + "\n"));

  // The report pane copies as a text pane does.
  auto* report = Control<QPlainTextEdit>("rtfDescription");
  report->setFocus();
  report->selectAll();
  report->copy();
  EXPECT_EQ(QApplication::clipboard()->text(), report->toPlainText());
}

TEST_F(ReaderDesktopTest, CheckBoxesActAtOnceAndThePageLabelSaysWhereThePageIs) {
  // 40,000 samples, the first 30,000 written: the rest read <Uninitialized data>.
  files.Write("T.000", PeriodicFile(40000, 0, 30000));
  Start();
  OpenThroughDialog(files.PathOf("T.000"));
  EXPECT_EQ(PageLabel(), QString::fromUtf8("Page 1 of 2 \u00b7 samples 1\u201332,768 of 40,000"));
  Click("lblNext");
  EXPECT_EQ(PageLabel(),
            QString::fromUtf8("Page 2 of 2 \u00b7 samples 32,769\u201340,000 of 40,000"));
  EXPECT_EQ(List().Count(), 7232);

  auto* hide = Control<QCheckBox>("chkHideInvalid");
  // Page 2 covers samples 32769 to 40000, all past the 30000 written, so nothing remains to be
  // shown.
  hide->setChecked(true);  // lists the page again at once
  EXPECT_EQ(window->Session().PageStart(), 32769);
  // The one row is a notice and not a sample, so a count of 1 does not mean that one sample was
  // listed.
  EXPECT_EQ(List().Count(), 1);
  EXPECT_EQ(List().Item(0), "No valid samples to display");
  hide->setChecked(false);
  EXPECT_EQ(List().Count(), 7232);

  auto* showData = Control<QCheckBox>("chkShowData");
  showData->setChecked(false);
  EXPECT_EQ(List().Count(), 0);
  EXPECT_FALSE(NavigationShown());
  EXPECT_TRUE(PageLabel().isEmpty());
  showData->setChecked(true);
  EXPECT_EQ(window->Session().PageStart(), 32769) << "the current page, listed again";
  EXPECT_EQ(List().Count(), 7232);
  EXPECT_TRUE(NavigationShown());
  EXPECT_FALSE(PageLabel().isEmpty());

  // The check boxes list the open data file, not the box's edited text.
  Control<QLineEdit>("txtfile")->setText("/nowhere/else.000");
  hide->setChecked(true);
  EXPECT_TRUE(boxes.shown.empty());
  // The notice row again: page 2 of the open file was listed, and the path typed into the box was
  // not looked up.
  EXPECT_EQ(List().Count(), 1);

  // A cancelled listing claims no page.
  progress.updates = 0;
  progress.cancelAtUpdate = 3;
  // Changing the box lists the page within this call and the cancel stops it partway, so a label
  // naming the full range of samples would be untrue.
  hide->setChecked(false);
  EXPECT_TRUE(PageLabel().isEmpty());
}

// Hiding or showing invalid samples keeps the selected one; one hidden gives
// way to the next shown, or the last one before it.
TEST_F(ReaderDesktopTest, HideInvalidKeepsTheSelectedSample) {
  // Samples 61 to 100 are <Uninitialized data>.
  files.Write("T.000", PeriodicFile(100, 0, 60));
  Start();
  OpenThroughDialog(files.PathOf("T.000"));
  auto* hide = Control<QCheckBox>("chkHideInvalid");
  hide->setChecked(false);
  // A select of 0 leaves the selection of the step before. Sample 70 is invalid and no valid one
  // follows it, so the selection falls back to 60, the last valid sample. Showing the invalid ones
  // again keeps 60 and does not return to 70.
  const struct {
    int64_t select;
    bool hideInvalid;
    int64_t selected;
  } steps[] = {{40, true, 40}, {40, false, 40}, {70, true, 60}, {0, false, 60}, {0, true, 60}};
  for (const auto& step : steps) {
    SCOPED_TRACE(std::to_string(step.select) + (step.hideInvalid ? " hidden" : " shown"));
    if (step.select > 0) {
      ASSERT_TRUE(List().SelectSample(step.select));
    }
    hide->setChecked(step.hideInvalid);
    EXPECT_EQ(List().Count(), step.hideInvalid ? 60 : 100);
    EXPECT_EQ(List().CurrentSample(), step.selected);
    // The selection must move rather than grow, so a single line stays selected after each new
    // listing.
    EXPECT_EQ(lstData()->selectionModel()->selectedIndexes().size(), 1);
  }
}

TEST_F(ReaderDesktopTest, WindowPlaceSplitterAndShowDataComeBack) {
  Start();
  const QRect screen = window->screen()->availableGeometry();
  window->move(screen.left() + 30, screen.top() + 40);
  window->resize(700, 400);
  // Moves the splitter away from its starting ratio, so that a ratio which was not restored would
  // be noticed after the restart.
  window->SplitterDropped(Control<QWidget>("rtfDescription"), 2000);
  const float ratio = window->SplitRatio;
  Control<QCheckBox>("chkShowData")->setChecked(false);
  // Place and size are read back rather than assumed, because the window may enforce its least
  // size on the 700 x 400 asked for.
  const QPoint place = window->pos();
  const QSize size = window->size();
  window->close();

  Start();
  EXPECT_TRUE(window->PlacementRestored());
  EXPECT_EQ(window->pos(), place);
  EXPECT_EQ(window->size(), size);
  EXPECT_FLOAT_EQ(window->SplitRatio, ratio);
  EXPECT_FALSE(Control<QCheckBox>("chkShowData")->isChecked());
  EXPECT_FALSE(Control<QCheckBox>("chkHideInvalid")->isEnabled());

  // Stored on a screen that is gone: back where it can be seen.
  window->close();
  // Written after the close, since closing stores the window's real place and would overwrite
  // these values.
  WriteSetting("WindowLeft", "40000");
  WriteSetting("WindowTop", "-30000");
  Start();
  // The screen area was taken from the first window as a copy, so it is still valid here. The
  // frame's top left corner is tested because the title bar has to be within reach.
  EXPECT_TRUE(screen.contains(window->frameGeometry().topLeft()))
      << window->pos().x() << "," << window->pos().y();
  EXPECT_LE(window->width(), screen.width());
}

TEST_F(ReaderDesktopTest, FirstStartIsNotPlaced) {
  Start();
  // With no stored place the window must report that nothing was restored, so a caller can tell a
  // first start from a later one.
  EXPECT_FALSE(window->PlacementRestored());
  EXPECT_TRUE(Control<QCheckBox>("chkShowData")->isChecked());
}

}  // namespace
