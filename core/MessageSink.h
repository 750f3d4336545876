#pragma once

#include <string>

// The caption of every message box the program shows.
inline constexpr const char* kAppTitle = "Halvex Korvane";

enum class MsgButtons { Ok, OkCancel };
enum class MsgIcon { None, Error };
enum class MsgAnswer { Ok, Cancel };

// Where the readers, the listing and the export send what they have to tell
// the user, and how the answer comes back: whoever calls them hands them one.
// The viewer puts up a real message box, the command-line tool writes a line
// on standard error, the Python package keeps the texts, tests record them and
// answer from a script.
class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual MsgAnswer Show(const std::string& text, MsgButtons buttons, MsgIcon icon) = 0;
};

// Writes each message as one line on standard error and answers OK.
class StderrMessages : public MessageSink {
 public:
  MsgAnswer Show(const std::string& text, MsgButtons buttons, MsgIcon icon) override;
};

// Drops every message and answers OK: for reading a file whose messages were
// shown already when it was opened.
class QuietMessages : public MessageSink {
 public:
  MsgAnswer Show(const std::string&, MsgButtons, MsgIcon) override { return MsgAnswer::Ok; }
};

// Shows a message through sink and waits for the answer.
MsgAnswer MsgBox(MessageSink& sink, const std::string& text, MsgButtons buttons = MsgButtons::Ok,
                 MsgIcon icon = MsgIcon::None);
