#pragma once

// Messages for the tests: every message is recorded instead of shown, and
// answered from a script (OK once the script runs out). Test-only, header-only.

#include <deque>
#include <string>
#include <vector>

#include "MessageSink.h"

namespace testsupport {

struct ShownMessage {
  std::string text;
  MsgButtons buttons;
  MsgIcon icon;
};

// A message sink that records what it is given; the test hands it to the code
// under test.
class MessageRecorder : public MessageSink {
 public:
  MsgAnswer Show(const std::string& text, MsgButtons buttons, MsgIcon icon) override {
    shown.push_back({text, buttons, icon});
    if (answers.empty()) return MsgAnswer::Ok;
    const MsgAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    for (const ShownMessage& m : shown) out.push_back(m.text);
    return out;
  }
  // Whether some message begins with `prefix`.
  bool Saw(const std::string& prefix) const {
    for (const ShownMessage& m : shown) {
      if (m.text.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }

  std::vector<ShownMessage> shown;
  std::deque<MsgAnswer> answers;
};

}  // namespace testsupport
