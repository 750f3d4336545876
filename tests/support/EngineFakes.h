#pragma once

// Stand-ins for the windows the listing engine and the export drive: a
// progress window that records what it was told and presses Cancel on cue, a
// list that stores its lines, and a message box recorder.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "MessageRecorder.h"
#include "ProgressWindow.h"
#include "SampleList.h"

namespace enginefakes {

class FakeProgressWindow : public ProgressWindowBase {
 public:
  struct UpdateCall {
    int32_t percent;  // as drawn, after clamping
    std::string line0, line1;
    bool visible;
  };

  std::vector<UpdateCall> updates;
  int shows = 0;
  int hides = 0;
  // Called while an update lets pending events run, with the 0-based number
  // of that update; may press Cancel.
  std::function<void(std::size_t)> onEvents;

  void Show() override {
    ++shows;
    ProgressWindowBase::Show();
  }
  void Hide() override {
    ++hides;
    ProgressWindowBase::Hide();
  }

  // Presses Cancel while the update with this number, counted from 0 for the
  // next update, runs.
  void CancelAtUpdate(std::size_t index) {
    const std::size_t at = updates.size() + index;
    onEvents = [this, at](std::size_t i) {
      if (i == at) PressCancel();
    };
  }
  std::vector<int32_t> Percents() const {
    std::vector<int32_t> out;
    for (const auto& u : updates) out.push_back(u.percent);
    return out;
  }

 protected:
  void DrawPercent(int32_t percent) override {
    updates.push_back({percent, Text(0), Text(1), Visible()});
  }
  void ProcessEvents() override {
    if (onEvents) onEvents(updates.size() - 1);
  }
};

// The fake progress window a test hands to the engine.
struct TestProgress {
  FakeProgressWindow window;
};

class RecordingList : public SampleList {
 public:
  std::vector<std::string> lines;
  bool visible = true;
  int clears = 0;
  // Visibility at each appended line (the list is filled while hidden).
  std::vector<bool> visibleWhenAdded;

  void SetVisible(bool v) override { visible = v; }
  bool Visible() const override { return visible; }
  void Clear() override {
    ++clears;
    lines.clear();
  }
  void AddItem(std::string_view line) override {
    lines.emplace_back(line);
    visibleWhenAdded.push_back(visible);
  }
};

using testsupport::MessageRecorder;

}  // namespace enginefakes
