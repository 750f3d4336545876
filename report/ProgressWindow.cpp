/*
 * Keeps the three text lines and runs each progress step: clamp, draw, events, cancel state.
 */
#include "ProgressWindow.h"

#include "TrendError.h"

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
  // Read after the events have run, so a Cancel pressed during them counts now.
  cancel = CancelState;
  CancelState = 1;
}
