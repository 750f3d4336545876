/*
 * Tests the filter conversions as plain functions and the open and save dialogs by driving real
 * QFileDialogs. A dialog call blocks until the dialog closes, so WorkDialog starts a timer first,
 * and the test's callback then runs inside the dialog's own event loop. The callback has to end by
 * accepting or rejecting, or the call would not return. What it sees is copied into locals of the
 * test and checked after the dialog has gone. OpenDialogTest supplies a scratch folder whose file
 * names differ in case and extension.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "CommonDialog.h"
#include "QtTestApp.h"

namespace {

using namespace std::string_literals;

// Descriptions and patterns alternate between bars, with semicolons between the patterns of one
// entry. The closing bar matters to FilterList, which adds fewer NULs after it.
const std::string kViewerFilter =
    "All Trend Files|*.HST;*.0??;*.1??;*.2??|History Files (*.HST)|*.HST|"
    "Data Files (*.nnn)|*.0??;*.1??;*.2??|All Files|*.*|";
// The lowest bit is clear, so this value asks for read-only off; the cancel test sets it with | 1.
constexpr int32_t kViewerFlags = 6148;

TEST(FilterList, BarsBecomeNulsAndTheListEndsInAtLeastTwo) {
  struct Case {
    std::string filter, expected;
  };
  // The s suffix keeps the embedded NULs, where a plain literal would end at the first. A filter
  // with a closing bar ends in two NULs, one without it in three, and so does the empty filter.
  const Case cases[] = {
      {"All Files|*.*", "All Files\0*.*\0\0\0"s},
      {"History Files (*.HST)|*.HST|", "History Files (*.HST)\0*.HST\0\0"s},
      {kViewerFilter,
       "All Trend Files\0*.HST;*.0??;*.1??;*.2??\0History Files (*.HST)\0*.HST\0"
       "Data Files (*.nnn)\0*.0??;*.1??;*.2??\0All Files\0*.*\0\0"s},
      {"", "\0\0\0"s},
  };
  for (const Case& c : cases) EXPECT_EQ(FilterList(c.filter), c.expected) << c.filter;
}

TEST(NameFilters, KeepDescriptionsAndGiveThePatternsInParentheses) {
  struct Case {
    std::string filter;
    QStringList expected;
  };
  const Case cases[] = {
      {kViewerFilter,
       {"All Trend Files (*.HST *.0?? *.1?? *.2?\?)", "History Files (*.HST) (*.HST)",
        "Data Files (*.nnn) (*.0?? *.1?? *.2?\?)", "All Files (*.*)"}},
      {"All Files|*.*", {"All Files (*.*)"}},
      // A description without patterns lists everything; a lone description is no pair.
      {"Anything||Named|x[0-9].dat|Lonely", {"Anything (*)", "Named (x[0-9].dat)"}},
  };
  for (const Case& c : cases) EXPECT_EQ(NameFilters(c.filter), c.expected) << c.filter;
}

// Runs `show` (a function that shows a file dialog and waits for it) and lets
// `act` work the dialog once it is open.
std::string WorkDialog(const std::function<std::string()>& show,
                       std::function<void(QFileDialog&)> act) {
  EnsureQtApp();
  bool acted = false;
  // The function has to reschedule itself, so it is held by a shared pointer that it also
  // captures. That makes a cycle, which setting *poll to null breaks after the dialog has been
  // worked. The timer runs its own copy, so this does not destroy the code being executed.
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [&acted, act, poll] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    // Nothing modal may be up yet, or the dialog may not be visible; look again in 10 ms.
    if (!dialog || !dialog->isVisible()) {
      QTimer::singleShot(10, *poll);
      return;
    }
    acted = true;
    act(*dialog);
    *poll = nullptr;
  };
  // Must come before show(), which does not return until the dialog is closed.
  QTimer::singleShot(0, *poll);
  std::string result = show();
  EXPECT_TRUE(acted) << "the dialog never opened";
  return result;
}

// Runs ShowOpenDialog and lets `act` work the dialog once it is open.
std::string RunDialog(const std::optional<std::string>& title, const std::string& initial,
                      int32_t flags, bool& readOnly, std::function<void(QFileDialog&)> act,
                      const std::string& filter = kViewerFilter) {
  return WorkDialog([&] { return ShowOpenDialog(title, initial, filter, flags, readOnly); },
                    std::move(act));
}

// Presses Open: QFileDialog hides its accept(), QDialog's is the same slot.
void Accept(QFileDialog& dialog) { static_cast<QDialog&>(dialog).accept(); }

// Gives a path in the encoding for local file names, as the dialog functions take and return it.
std::string Local(const QString& path) { return QFile::encodeName(path).toStdString(); }

class OpenDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQtApp();
    ASSERT_TRUE(folder.isValid());
    // The viewer's first filter matches a.hst, B.HST, c.Hst and d.001. It leaves out e.txt, and
    // also f.300, since the numbered patterns start with 0, 1 or 2 only.
    for (const char* name : {"a.hst", "B.HST", "c.Hst", "d.001", "e.txt", "f.300"}) {
      QFile file(folder.filePath(QString::fromLatin1(name)));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
  }
  QTemporaryDir folder;

  // The file names the dialog lists in its folder under the selected filter,
  // once it lists at least `expected` of them. The folder's rows arrive from
  // the model's own thread a few at a time (the initial file's first), so a
  // short wait after the first row can see only part of them on a busy machine.
  static QStringList Listed(QFileDialog& dialog, int expected) {
    auto* model = dialog.findChild<QFileSystemModel*>();
    // Without the model the list is empty, and the caller's comparison fails instead of the test
    // crashing.
    if (!model) return {};
    const QModelIndex dir = model->index(dialog.directory().absolutePath());
    // A folder that never fills shows in the comparison with the names expected.
    (void)QTest::qWaitFor([&] { return model->rowCount(dir) >= expected; }, 10000);
    QTest::qWait(50);  // rows past those expected, had the filter let more through
    QStringList names;
    for (int row = 0; row < model->rowCount(dir); ++row)
      names << model->index(row, 0, dir).data().toString();
    // The sort is case-sensitive, which puts B.HST before a.hst in the expected lists.
    names.sort();
    return names;
  }
};

TEST_F(OpenDialogTest, CancelReturnsEmptyTextAndTheReadOnlyBitPassedIn) {
  for (auto [flags, expectedReadOnly] :
       {std::pair{kViewerFlags, false}, {kViewerFlags | 1, true}}) {
    // Starts as the opposite of what is expected, so a call that leaves it alone fails.
    bool readOnly = !expectedReadOnly;
    const std::string path = RunDialog(std::nullopt, Local(folder.filePath("a.hst")), flags,
                                       readOnly, [](QFileDialog& d) { d.reject(); });
    EXPECT_EQ(path, "");
    EXPECT_EQ(readOnly, expectedReadOnly) << flags;
  }
}

TEST_F(OpenDialogTest, StartsAtTheInitialFileWithTheFirstFilterAndReturnsTheChosenPath) {
  bool readOnly = true;
  QFileDialog::FileMode mode{};
  QStringList filters;
  QString shownFilter, typedName, title;
  QStringList listed;
  const std::string path = RunDialog(std::nullopt, Local(folder.filePath("c.Hst")), kViewerFlags,
                                     readOnly, [&](QFileDialog& d) {
                                       mode = d.fileMode();
                                       title = d.windowTitle();
                                       filters = d.nameFilters();
                                       // The child is looked up by the object name Qt gives it; if
                                       // it is not found, shownFilter stays empty and the check
                                       // below fails.
                                       if (auto* combo = d.findChild<QComboBox*>("fileTypeCombo"))
                                         shownFilter = combo->currentText();
                                       if (auto* edit = d.findChild<QLineEdit*>("fileNameEdit"))
                                         typedName = edit->text();
                                       listed = Listed(d, 4);
                                       Accept(d);
                                     });
  EXPECT_EQ(path, Local(folder.filePath("c.Hst")));
  EXPECT_FALSE(readOnly);
  EXPECT_EQ(mode, QFileDialog::ExistingFile);
  EXPECT_FALSE(title.isEmpty());
  EXPECT_EQ(filters, NameFilters(kViewerFilter));
  // The box shows the description without the pattern list that NameFilters appended.
  EXPECT_EQ(shownFilter, QStringLiteral("All Trend Files"));
  EXPECT_EQ(typedName, QStringLiteral("c.Hst"));
  // Trend files are found whatever the case of their extensions.
  EXPECT_EQ(listed, (QStringList{"B.HST", "a.hst", "c.Hst", "d.001"}));
}

TEST_F(OpenDialogTest, HistoryFilterListsHstFilesOfAnyCase) {
  bool readOnly = false;
  QStringList listed;
  QString shownFilter;
  RunDialog("Choose", Local(folder.path()), kViewerFlags, readOnly, [&](QFileDialog& d) {
    // Entry 1 is the History Files pair, the second in the filter.
    d.selectNameFilter(NameFilters(kViewerFilter).at(1));
    if (auto* combo = d.findChild<QComboBox*>("fileTypeCombo")) shownFilter = combo->currentText();
    listed = Listed(d, 3);
    d.reject();
  });
  // These parentheses belong to the description itself; only the appended pattern list is hidden.
  EXPECT_EQ(shownFilter, QStringLiteral("History Files (*.HST)"));
  EXPECT_EQ(listed, (QStringList{"B.HST", "a.hst", "c.Hst"}));
}

TEST_F(OpenDialogTest, TitleAndTrimmedPathOfANameTypedWithoutMustExist) {
  bool readOnly = true;
  QString title;
  QFileDialog::FileMode mode{};
  const std::string path =
      RunDialog("Pick a trend", Local(folder.path()), 0, readOnly, [&](QFileDialog& d) {
        title = d.windowTitle();
        mode = d.fileMode();
        // The three blanks at the end must be gone from the returned path.
        d.selectFile(folder.filePath("new.hst   "));
        Accept(d);
      });
  EXPECT_EQ(title, QStringLiteral("Pick a trend"));
  EXPECT_EQ(mode, QFileDialog::AnyFile);
  EXPECT_EQ(path, Local(folder.filePath("new.hst")));
  EXPECT_FALSE(readOnly);
}

TEST_F(OpenDialogTest, MissingFileOrFolderIsRefusedWhenItMustExist) {
  struct Case {
    int32_t flags;
    const char* name;
    bool accepted;
  };
  // kOfnPathMustExist asks for the folder only, so new.hst passes in the existing folder but not
  // in no-folder. With flags 0 neither the file nor the folder has to exist.
  const Case cases[] = {
      {kViewerFlags, "missing.hst", false},
      {kOfnPathMustExist, "no-folder/new.hst", false},
      {kOfnPathMustExist, "new.hst", true},
      {0, "no-folder/new.hst", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool readOnly = false;
    bool accepted = false;
    const QString chosen = folder.filePath(QString::fromLatin1(c.name));
    const std::string path =
        RunDialog(std::nullopt, Local(folder.path()), c.flags, readOnly, [&](QFileDialog& d) {
          d.selectFile(chosen);
          // A refused name brings up a warning box; close it, the dialog stays.
          QTimer::singleShot(50, [&d] {
            QWidget* box = QApplication::activeModalWidget();
            // The second test keeps the timer from closing the file dialog itself when no warning
            // came up.
            if (box && box != &d) box->close();
          });
          // A refusal can block here in the warning box's own event loop, so the timer that closes
          // the box has to be set before this call.
          Accept(d);
          accepted = !d.isVisible();
          // A refused dialog stays open, and ShowOpenDialog would go on waiting for it.
          if (!accepted) d.reject();
        });
    EXPECT_EQ(accepted, c.accepted);
    EXPECT_EQ(path, c.accepted ? Local(chosen) : "");
  }
}

TEST_F(OpenDialogTest, SaveCsvDialogStartsAtTheDefaultCsvAndAddsTheExtension) {
  // The default name has to exist on disk, or the first case could not show that no overwrite
  // question appears.
  QFile existing(folder.filePath("PLANT.csv"));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.close();
  const std::string initial = Local(folder.filePath("PLANT.csv"));
  const struct {
    const char* typed;  // nullptr: accept the name the dialog starts with
    const char* chosen;
  } cases[] = {{nullptr, "PLANT.csv"}, {"March", "March.csv"}, {"March.txt", "March.txt"}};
  // March has no extension and gains .csv, while March.txt keeps its own.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    QString startFolder, startName;
    QFileDialog::AcceptMode mode{};
    const std::string path = WorkDialog([&] { return ShowSaveCsvDialog(initial); },
                                        [&](QFileDialog& d) {
                                          mode = d.acceptMode();
                                          startFolder = d.directory().absolutePath();
                                          if (auto* edit = d.findChild<QLineEdit*>("fileNameEdit"))
                                            startName = edit->text();
                                          // With no typed name, the dialog accepts the one it
                                          // started with.
                                          if (c.typed) d.selectFile(folder.filePath(c.typed));
                                          Accept(d);
                                        });
    EXPECT_EQ(mode, QFileDialog::AcceptSave);
    EXPECT_EQ(startFolder, QDir(folder.path()).absolutePath());
    EXPECT_EQ(startName, QStringLiteral("PLANT.csv"));
    // An existing file is returned without a question: the window asks.
    EXPECT_EQ(path, Local(folder.filePath(QString::fromLatin1(c.chosen))));
  }
  // Cancelling gives empty text, as in the open dialog, even though an initial name was set.
  EXPECT_EQ(
      WorkDialog([&] { return ShowSaveCsvDialog(initial); }, [](QFileDialog& d) { d.reject(); }),
      "");
}

}  // namespace
