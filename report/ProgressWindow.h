#pragma once

#include <cstdint>
#include <string>

// The progress window that the listing engine drives: three text lines, a
// percentage bar and a Cancel button. Update is the only point at which the
// user's Cancel is seen.
class ProgressWindow {
 public:
  virtual ~ProgressWindow() = default;

  virtual std::string Text(int index) const = 0;
  virtual void SetText(int index, const std::string& text) = 0;
  // Shows percent (clamped to 0..100) and lets pending events run; cancel gets
  // 2 when Cancel was pressed since the last update, else 1.
  virtual void Update(int32_t percent, int32_t& cancel) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual bool Visible() const = 0;
};

// The cancel state and texts shared by every progress window; a concrete
// window draws the bar and processes its events. Taken alone it is a quiet
// window that keeps the texts and never cancels.
class ProgressWindowBase : public ProgressWindow {
 public:
  std::string Text(int index) const override;
  void SetText(int index, const std::string& text) override;
  void Update(int32_t percent, int32_t& cancel) final;
  void Show() override { visible_ = true; }
  void Hide() override { visible_ = false; }
  bool Visible() const override { return visible_; }

  // The Cancel button: the next Update returns 2.
  void PressCancel() { CancelState = 2; }
  // 0 before the first Update, 1 after each Update, 2 after Cancel.
  int32_t CancelState = 0;

 protected:
  // Draws the clamped percentage; then lets pending events run.
  virtual void DrawPercent(int32_t /*percent*/) {}
  virtual void ProcessEvents() {}

 private:
  std::string texts_[3] = {"Operation in progress...", "", ""};
  bool visible_ = false;
};
