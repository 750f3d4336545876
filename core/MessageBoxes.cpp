#include "MessageBoxes.h"

#include <cstdio>

namespace {

MessageBoxes* installed = nullptr;

// A message may hold CR LF (the unknown-version text does); on a terminal line
// it reads better as one line with a blank in its place.
std::string OneLine(const std::string& text) {
  std::string line;
  line.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      line += ' ';
      ++i;
    } else if (c == '\r' || c == '\n') {
      line += ' ';
    } else {
      line += c;
    }
  }
  return line;
}

}  // namespace

MsgAnswer StderrMessageBoxes::Show(const std::string& text, MsgButtons, MsgIcon) {
  std::string line = OneLine(text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  return MsgAnswer::Ok;
}

void SetMessageBoxes(MessageBoxes* boxes) { installed = boxes; }

MessageBoxes& CurrentMessageBoxes() {
  static StderrMessageBoxes fallback;
  return installed ? *installed : fallback;
}

MsgAnswer MsgBox(const std::string& text, MsgButtons buttons, MsgIcon icon) {
  return CurrentMessageBoxes().Show(text, buttons, icon);
}
