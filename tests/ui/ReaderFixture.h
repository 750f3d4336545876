// The viewer window under test: a fresh frmReader with its settings in a
// scratch folder, message boxes recorded and a progress window that a test
// can script; and the small trend files the viewer tests open.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FileFaults.h"
#include "MessageRecorder.h"
#include "ProgressWindow.h"
#include "QtTestApp.h"
#include "TrendWriter.h"
#include "frmReader.h"

namespace readertest {

using namespace trendwriter;

using testsupport::MessageRecorder;

// A progress window whose event processing a test can script: press Cancel at
// the n-th update, or act as a user who clicks while the listing runs.
class ScriptedProgress : public ProgressWindowBase {
 public:
  int updates = 0;
  int cancelAtUpdate = -1;
  std::function<void()> duringUpdate;

 protected:
  void ProcessEvents() override {
    ++updates;
    if (updates == cancelAtUpdate) PressCancel();
    if (duringUpdate) duringUpdate();
  }
};

constexpr int64_t kStart2005 = 1104537600;  // 2005-01-01 00:00:00 GMT

// A 2-byte periodic data file (version 5) of `count` samples, value i at
// sample i + 1, the first `filePointer` of them written.
inline std::string PeriodicFile(int32_t count, int32_t format = 0, int32_t filePointer = -1) {
  DataHeaderFields h;
  h.Title = "Tank level";
  h.Version = 5;
  h.EngZero = 0;
  h.EngFull = 100;
  h.sEngUnits = "%";
  h.SamplePeriodRaw = 1000;
  h.StartTime = kStart2005;
  h.Format = format;
  h.FilePointer = filePointer < 0 ? count : filePointer;
  std::vector<int16_t> values(static_cast<std::size_t>(count));
  for (int32_t i = 0; i < count; ++i) values[static_cast<std::size_t>(i)] = i % 30000;
  return DataHeaderBytes(h) + Samples2Bytes(values);
}

inline std::string HistoryFile(int16_t nFiles) {
  MasterFields m;
  m.Title = "Plant trend";
  m.Version = 5;
  m.nFiles = nFiles;
  std::vector<FileHeaderFields> headers(static_cast<std::size_t>(nFiles));
  for (auto& f : headers) f.Name = "PLANT";
  return HistoryFileBytes(m, headers);
}

// What every test of the viewer window needs around it: settings in a scratch
// folder, message boxes recorded and a progress window of the test's kind, all
// taken away again once the window is gone.
template <class Progress>
class ViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureQtApp();
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QString::fromStdString(settingsDir.Path()));
  }
  void TearDown() override {
    window.reset();
    FileFaults::Reset();
  }

  TempDir settingsDir;
  TempDir files;
  MessageRecorder boxes;
  Progress progress;
  std::unique_ptr<frmReader> window;
};

class FrmReaderTest : public ViewerTest<ScriptedProgress> {
 protected:
  frmReader& Start() {
    window = std::make_unique<frmReader>(boxes, progress);
    window->show();
    QCoreApplication::processEvents();
    return *window;
  }
  template <class T>
  T* Control(const char* name) const {
    T* control = window->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  void Click(const char* name) {
    QWidget* control = Control<QWidget>(name);
    ASSERT_FALSE(control->isHidden()) << name << " is not shown";
    QTest::mouseClick(control, Qt::LeftButton);
  }
  // Opens a file through the Open button, the dialog answering with `path`.
  void OpenThroughDialog(const std::string& path) {
    window->SetOpenDialog([path](const std::string&, const std::string&, int32_t) { return path; });
    Click("cmdOpen");
  }
  QtSampleList& List() { return window->SampleList(); }
  std::string Line(int row) { return List().Item(row).toStdString(); }
  // Which page controls are shown: first, previous, next, last.
  std::vector<bool> PageControlsShown() const {
    std::vector<bool> shown;
    for (const char* name : {"lblFirst", "lblPrev", "lblNext", "lblLast"}) {
      shown.push_back(!Control<QLabel>(name)->isHidden());
    }
    return shown;
  }
  bool NavigationShown() const { return !Control<QWidget>("fraNavigation")->isHidden(); }
  void WriteSetting(const char* key, const QString& value) {
    QSettings s(QSettings::IniFormat, QSettings::UserScope, "Korvane", "Korvane");
    s.beginGroup("Settings");
    s.setValue(key, value);
  }
};

}  // namespace readertest
