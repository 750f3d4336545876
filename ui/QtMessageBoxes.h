#pragma once

#include "MessageSink.h"

// The viewer's message boxes: a QMessageBox with the application title as its
// caption, the error icon or none, OK or OK and Cancel; waits for the answer.
class QtMessageBoxes : public MessageSink {
 public:
  MsgAnswer Show(const std::string& text, MsgButtons buttons, MsgIcon icon) override;
};
