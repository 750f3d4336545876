#pragma once

// Shared by the reader tests: records message boxes instead of showing them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MessageBoxes.h"

struct ShownMessage {
  std::string text;
  MsgButtons buttons;
  MsgIcon icon;
};

// Installs itself for the lifetime of the object and answers OK.
class MessageRecorder : public MessageBoxes {
 public:
  MessageRecorder() { SetMessageBoxes(this); }
  ~MessageRecorder() override { SetMessageBoxes(nullptr); }
  MsgAnswer Show(const std::string& text, MsgButtons buttons, MsgIcon icon) override {
    shown.push_back({text, buttons, icon});
    return MsgAnswer::Ok;
  }
  std::vector<ShownMessage> shown;
};
