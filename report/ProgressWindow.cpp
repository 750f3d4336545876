#include "ProgressWindow.h"

#include "TrendError.h"

namespace {

ProgressWindow* installed = nullptr;

// Stands in when no window is installed: keeps the texts and never cancels.
class QuietProgressWindow : public ProgressWindowBase {};

}  // namespace

std::string ProgressWindowBase::Text(int Index) const {
  if (Index < 0 || Index > 2) RaiseError(kErrSubscript);
  return texts_[Index];
}

void ProgressWindowBase::SetText(int Index, const std::string& text) {
  if (Index < 0 || Index > 2) RaiseError(kErrSubscript);
  texts_[Index] = text;
}

void ProgressWindowBase::Update(int32_t Percent, int32_t& Cancel) {
  if (Percent < 0) Percent = 0;
  if (Percent > 100) Percent = 100;
  DrawPercent(Percent);
  ProcessEvents();
  Cancel = CancelState;
  CancelState = 1;
}

ProgressWindow& StatusBar() {
  static QuietProgressWindow quiet;
  return installed ? *installed : quiet;
}

void SetStatusBar(ProgressWindow* window) { installed = window; }
