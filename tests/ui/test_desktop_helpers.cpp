// The viewer's desktop helpers that need no window: the command line, the
// time typed in Go to time, the page label, the recent files, the window's
// place on the screens and the files a drag carries.

#include <gtest/gtest.h>

#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QUrl>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "FileDrop.h"
#include "GoToTime.h"
#include "PageLabel.h"
#include "QtTestApp.h"
#include "RecentFiles.h"
#include "TrendWriter.h"
#include "ViewerArguments.h"
#include "ViewerSession.h"
#include "WindowGeometry.h"

namespace {

using Action = ViewerArguments::Action;

TEST(ViewerArguments, WordsAndWhatTheyAskFor) {
  const std::string cwd = std::filesystem::current_path().string();
  const struct {
    std::vector<std::string> words;
    Action action;
    std::string file;
    std::string problem;
  } cases[] = {
      {{}, Action::Run, "", ""},
      {{"/data/T.HST"}, Action::Run, "/data/T.HST", ""},
      {{"T.000"}, Action::Run, cwd + "/T.000", ""},
      {{"./sub/./T.000"}, Action::Run, cwd + "/sub/T.000", ""},
      {{"../T.000"}, Action::Run, cwd + "/../T.000", ""},
      {{"--", "-odd.HST"}, Action::Run, cwd + "/-odd.HST", ""},
      {{"--", "--help"}, Action::Run, cwd + "/--help", ""},
      {{"--help"}, Action::Help, "", ""},
      {{"-h"}, Action::Help, "", ""},
      {{"--version"}, Action::Version, "", ""},
      {{"--bogus", "--help"}, Action::Help, "", ""},
      {{"T.HST", "--version"}, Action::Version, "", ""},
      {{"--bogus"}, Action::Usage, "", "unknown option: --bogus"},
      {{"a.HST", "b.HST"}, Action::Usage, "", "one file at a time (2 were given)"},
      {{""}, Action::Usage, "", "the file name is empty"},
      // Bytes that are not UTF-8 pass unchanged.
      {{"/data/T\xe4nk.HST"}, Action::Run, "/data/T\xe4nk.HST", ""},
      // Qt's own options pass, with their values, whatever their dashes.
      {{"-platform", "offscreen", "T.000"}, Action::Run, cwd + "/T.000", ""},
      {{"--style=Fusion", "-reverse", "T.000"}, Action::Run, cwd + "/T.000", ""},
      {{"-platform", "offscreen", "--bogus"}, Action::Usage, "", "unknown option: --bogus"},
      {{"-reverse=1"}, Action::Usage, "", "unknown option: -reverse=1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words.empty() ? std::string("(none)") : c.words[0]);
    const ViewerArguments parsed = ParseViewerArguments(c.words);
    EXPECT_EQ(parsed.action, c.action);
    EXPECT_EQ(parsed.file, c.file);
    EXPECT_EQ(parsed.problem, c.problem);
  }
}

#ifdef KORVANE_VIEWER_PATH
// The program itself, with no display at all: --help and --version answer, a
// full standard output is a failure, not a silent success, and a wrong word
// is a usage error before the window system is needed.
TEST(ViewerArguments, TheProgramAnswersWithoutADisplay) {
  trendwriter::TempDir dir;
  const std::string out = dir.PathOf("out.txt");
  const std::string err = dir.PathOf("err.txt");
  const std::string viewer = KORVANE_VIEWER_PATH;
  const struct {
    std::string arguments;
    int status;
    std::string start;  // of what standard output holds
    std::string error;  // standard error
  } cases[] = {
      {"--help", 0, "Usage: korvane [FILE]\n", ""},
      {"--version", 0, "korvane " + std::to_string(KORVANE_VERSION_MAJOR) + ".", ""},
      {"--help >/dev/full", 1, "", "korvane: could not write standard output\n"},
      {"--version >&-", 1, "", "korvane: could not write standard output\n"},
      {"--bogus", 2, "", "korvane: unknown option: --bogus\nTry 'korvane --help'.\n"},
      {"-platform xcb --bogus T.HST", 2, "",
       "korvane: unknown option: --bogus\nTry 'korvane --help'.\n"},
      {"a.HST b.HST", 2, "", "korvane: one file at a time (2 were given)\nTry 'korvane --help'.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    std::filesystem::remove(out);
    const std::string command =
        "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= '" + viewer + "' " + c.arguments +
        (c.arguments.find('>') == std::string::npos ? " >'" + out + "'" : std::string()) + " 2>'" +
        err + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    if (!c.start.empty()) {
      EXPECT_EQ(trendwriter::ReadFileBytes(out).substr(0, c.start.size()), c.start);
    }
    EXPECT_EQ(trendwriter::ReadFileBytes(err), c.error);
  }
}

// An offscreen run outside a desktop session writes its image and nothing
// about the runtime folder Qt falls back to.
TEST(ViewerArguments, AnOffscreenRunSaysNothingOfTheRuntimeFolder) {
  trendwriter::TempDir dir;
  trendwriter::DataHeaderFields h;
  h.Version = 5;
  h.FilePointer = 3;
  const std::string trend =
      dir.Write("T.000", trendwriter::DataHeaderBytes(h) + trendwriter::Samples2Bytes({1, 2, 3}));
  const std::string err = dir.PathOf("err.txt");
  const std::string command = "env -u XDG_RUNTIME_DIR -u DISPLAY '" +
                              std::string(KORVANE_VIEWER_PATH) + "' --export-chart '" + trend +
                              "' -o '" + dir.PathOf("t.png") + "' 2>'" + err + "'";
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(trendwriter::ReadFileBytes(err), "");
}
#endif

TEST(GoToTime, TheListLinesTime) {
  EXPECT_EQ(TimeOfListLine("3. 01/02/2005 10:00:03.000 GMT\t12"), "01/02/2005 10:00:03.000");
  EXPECT_EQ(TimeOfListLine("12. 12749133600123 [01/02/2005 10:00:00.123 GMT]\t1"),
            "01/02/2005 10:00:00.123");
  EXPECT_EQ(TimeOfListLine("No valid samples to display"), "");
}

// The page that holds a sample, and the pages beside it, up to the last
// sample number there is.
TEST(ViewerSession, PagesAroundASample) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  const struct {
    int64_t sample;
    int32_t page, previous, next;
  } cases[] = {
      {1, 1, 1, 32769},
      {32768, 1, 1, 32769},
      {32769, 32769, 1, 65537},
      {65537, 65537, 32769, 98305},
      {kMax, 2147450881, 2147418113, kMax},  // the last page; none after it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sample);
    ViewerSession session;
    EXPECT_EQ(ViewerSession::PageHolding(c.sample), c.page);
    session.SetPageStart(c.page);
    EXPECT_EQ(session.PreviousPageStart(), c.previous);
    EXPECT_EQ(session.NextPageStart(), c.next);
  }
  const ViewerSession nothing;
  EXPECT_FALSE(nothing.IsOpen());
  EXPECT_EQ(nothing.Path(), "");
  EXPECT_EQ(nothing.SaveTarget(), "");
}

TEST(PageLabel, WhereThePageLies) {
  const struct {
    int64_t start, count;
    const char* text;
  } cases[] = {
      {32769, 30000000, "Page 2 of 916 \u00b7 samples 32,769\u201365,536 of 30,000,000"},
      {1, 5, "Page 1 of 1 \u00b7 samples 1\u20135 of 5"},
      {1, 32768, "Page 1 of 1 \u00b7 samples 1\u201332,768 of 32,768"},
      {32769, 32769, "Page 2 of 2 \u00b7 samples 32,769\u201332,769 of 32,769"},
      {1, 0, ""},
      {65537, 40000, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PageLabelText(c.start, c.count), QString::fromUtf8(c.text));
  EXPECT_EQ(GroupedNumber(0), "0");
  EXPECT_EQ(GroupedNumber(999), "999");
  EXPECT_EQ(GroupedNumber(1000), "1,000");
  EXPECT_EQ(GroupedNumber(-1234567), "-1,234,567");
}

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureQtApp(); }
  QSettings Settings() const {
    return QSettings(QString::fromStdString(dir.PathOf("settings.ini")), QSettings::IniFormat);
  }
  trendwriter::TempDir dir;
};

TEST_F(SettingsTest, RecentFilesOrderLimitAndNamesThatAreNotUtf8) {
  RecentFiles recent;
  for (int i = 1; i <= 10; ++i) recent.Add("/t/F" + std::to_string(i) + ".000");
  recent.Add("/t/F5.000");  // again: to the top, not twice
  const std::vector<std::string> expected = {"/t/F5.000", "/t/F10.000", "/t/F9.000", "/t/F8.000",
                                             "/t/F7.000", "/t/F6.000",  "/t/F4.000", "/t/F3.000"};
  EXPECT_EQ(recent.Paths(), expected);

  // Through the settings file, with a Latin-1 name and a comma.
  recent.Add("/t/T\xe4nk, 2.HST");
  {
    QSettings settings = Settings();
    recent.Save(settings);
  }
  RecentFiles loaded;
  QSettings settings = Settings();
  loaded.Load(settings);
  EXPECT_EQ(loaded.Paths(), recent.Paths());
  EXPECT_EQ(loaded.Paths()[0], "/t/T\xe4nk, 2.HST");

  loaded.Remove("/t/F5.000");
  EXPECT_EQ(loaded.Paths().size(), RecentFiles::kLimit - 1);
  // A shorter list saved over a longer one leaves nothing of the longer.
  loaded.Save(settings);
  settings.sync();
  RecentFiles shorter;
  shorter.Load(settings);
  EXPECT_EQ(shorter.Paths(), loaded.Paths());
  const std::string ini = trendwriter::ReadFileBytes(dir.PathOf("settings.ini"));
  // One readable entry per file: 1\Path=@ByteArray(...) ... 7\Path, size=7.
  EXPECT_NE(ini.find("1\\Path=\"@ByteArray(/t/T\\xe4nk, 2.HST)\""), std::string::npos) << ini;
  EXPECT_NE(ini.find("size=7"), std::string::npos) << ini;
  EXPECT_EQ(ini.find("8\\Path"), std::string::npos) << ini;

  // The menu: one numbered entry per file; an "&" in a name is no access key.
  QMenu menu;
  std::string chosen;
  RecentFiles named;
  named.Add("/t/A&B.000");
  named.FillMenu(menu, [&chosen](const std::string& path) { chosen = path; });
  ASSERT_EQ(menu.actions().size(), 1);
  EXPECT_EQ(menu.actions()[0]->text(), "&1  /t/A&&B.000");
  menu.actions()[0]->trigger();
  EXPECT_EQ(chosen, "/t/A&B.000");
  RecentFiles().FillMenu(menu, [](const std::string&) {});
  ASSERT_EQ(menu.actions().size(), 1);
  EXPECT_FALSE(menu.actions()[0]->isEnabled());
}

TEST_F(SettingsTest, WindowPlacementThroughTheSettings) {
  WindowPlacement placement;
  placement.geometry = QRect(40, 50, 900, 600);
  placement.maximized = true;
  placement.splitRatio = 0.25f;
  placement.showData = false;
  {
    QSettings settings = Settings();
    EXPECT_FALSE(WindowPlacement::Load(settings)) << "nothing stored yet";
    placement.Save(settings);
  }
  QSettings settings = Settings();
  const std::optional<WindowPlacement> loaded = WindowPlacement::Load(settings);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->geometry, placement.geometry);
  EXPECT_TRUE(loaded->maximized);
  EXPECT_FLOAT_EQ(loaded->splitRatio, 0.25f);
  EXPECT_FALSE(loaded->showData);

  // Unusable values: no geometry at all, or the ratio left at the default.
  settings.setValue("WindowWidth", "wide");
  EXPECT_FALSE(WindowPlacement::Load(settings));
  settings.setValue("WindowWidth", "900");
  for (const char* ratio : {"0", "1", "-0.5", "nan", "x"}) {
    settings.setValue("SplitRatio", ratio);
    EXPECT_EQ(WindowPlacement::Load(settings)->splitRatio, 0) << ratio;
  }
}

TEST(WindowGeometry, ClampedToTheScreensPresent) {
  const QList<QRect> two = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
  const QSize minimum(460, 200);
  const struct {
    QRect stored;
    QRect expected;
  } cases[] = {
      {QRect(100, 100, 800, 600), QRect(100, 100, 800, 600)},     // fits: unchanged
      {QRect(2000, 50, 800, 600), QRect(2000, 50, 800, 600)},     // on the second screen
      {QRect(3000, 100, 800, 600), QRect(2400, 100, 800, 600)},   // half off the right edge
      {QRect(5000, 3000, 800, 600), QRect(2400, 424, 800, 600)},  // a screen since removed
      {QRect(-900, -50, 800, 600), QRect(0, 0, 800, 600)},        // off to the top left
      {QRect(10, 10, 4000, 3000), QRect(0, 0, 1920, 1080)},       // larger than any screen
      {QRect(1500, 10, 800, 600), QRect(1120, 10, 800, 600)},     // mostly on the first
      {QRect(1700, 10, 800, 600), QRect(1920, 10, 800, 600)},     // mostly on the second
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClampToScreens(c.stored, two, minimum), c.expected)
        << c.stored.x() << "," << c.stored.y();
  }
  // A screen smaller than the least size: the screen's size wins.
  EXPECT_EQ(ClampToScreens(QRect(0, 0, 100, 100), {QRect(0, 0, 300, 150)}, minimum),
            QRect(0, 0, 300, 150));
  EXPECT_EQ(ClampToScreens(QRect(5, 5, 10, 10), {}, minimum), QRect(5, 5, 10, 10));
}

TEST(FileDrop, LocalFilesOfADragAsBytes) {
  trendwriter::TempDir dir;
  const std::string file = dir.Write("T\xe4nk.000", "x");
  const std::string other = dir.Write("B.000", "y");
  std::filesystem::create_directory(dir.PathOf("folder"));
  const std::string folder = dir.PathOf("folder");

  QMimeData data;
  // As a file manager writes it: percent-encoded bytes, CR LF, a comment.
  const QByteArray uris = "# dragged\r\nfile://" +
                          QByteArray::fromStdString(folder).toPercentEncoding("/") +
                          "\r\nhttp://example.invalid/x.000\r\nfile://localhost" +
                          QByteArray::fromStdString(file).toPercentEncoding("/") + "\r\nfile://" +
                          QByteArray::fromStdString(other) + "\r\nfile://host/elsewhere.000\r\n";
  data.setData("text/uri-list", uris);
  const std::vector<std::string> paths = DroppedLocalPaths(data);
  EXPECT_EQ(paths, (std::vector<std::string>{folder, file, other}));
  EXPECT_EQ(FirstRegularFile(paths), file) << "the folder is passed over";
  EXPECT_EQ(FirstRegularFile({folder, dir.PathOf("missing.000")}), std::nullopt);

  QMimeData plain;
  plain.setText("not a file");
  EXPECT_TRUE(DroppedLocalPaths(plain).empty());
}

}  // namespace
