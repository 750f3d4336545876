#include "MessageSink.h"

#include <cstdio>

namespace {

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

MsgAnswer StderrMessages::Show(const std::string& text, MsgButtons, MsgIcon) {
  std::string line = OneLine(text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  return MsgAnswer::Ok;
}

MsgAnswer MsgBox(MessageSink& sink, const std::string& text, MsgButtons buttons, MsgIcon icon) {
  return sink.Show(text, buttons, icon);
}
