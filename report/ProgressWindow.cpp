#include "ProgressWindow.h"

#include "TrendError.h"

namespace {

ProgressWindow* installed = nullptr;

// Stands in when no window is installed: keeps the texts and never cancels.
class QuietProgressWindow : public ProgressWindowBase {};

}  // namespace

std::string ProgressWindowBase::Text(int index) const {
  if (index < 0 || index > 2) RaiseError(kErrSubscript);
  return texts_[index];
}

void ProgressWindowBase::SetText(int index, const std::string& text) {
  if (index < 0 || index > 2) RaiseError(kErrSubscript);
  texts_[index] = text;
}

void ProgressWindowBase::Update(int32_t percent, int32_t& cancel) {
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  DrawPercent(percent);
  ProcessEvents();
  cancel = CancelState;
  CancelState = 1;
}

ProgressWindow& StatusBar() {
  static QuietProgressWindow quiet;
  return installed ? *installed : quiet;
}

void SetStatusBar(ProgressWindow* window) { installed = window; }
