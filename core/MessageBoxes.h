#pragma once

#include <string>

// The caption of every message box the program shows.
inline constexpr const char* kAppTitle = "Halvex Korvane";

enum class MsgButtons { Ok, OkCancel };
enum class MsgIcon { None, Error };
enum class MsgAnswer { Ok, Cancel };

// How the layers below the window talk to the user: show a text, wait for the
// answer. The viewer puts up a real message box, the command-line tool writes a
// line on standard error, tests record the texts and answer from a script.
class MessageBoxes {
 public:
  virtual ~MessageBoxes() = default;
  virtual MsgAnswer Show(const std::string& text, MsgButtons buttons, MsgIcon icon) = 0;
};

// Writes each message as one line on standard error and answers OK.
class StderrMessageBoxes : public MessageBoxes {
 public:
  MsgAnswer Show(const std::string& text, MsgButtons buttons, MsgIcon icon) override;
};

// Installs the implementation that MsgBox uses; nullptr restores the standard
// error one. The caller keeps ownership and keeps it alive while installed.
void SetMessageBoxes(MessageBoxes* boxes);
MessageBoxes& CurrentMessageBoxes();

// Shows a message through the installed implementation and waits for the answer.
MsgAnswer MsgBox(const std::string& text, MsgButtons buttons = MsgButtons::Ok,
                 MsgIcon icon = MsgIcon::None);
