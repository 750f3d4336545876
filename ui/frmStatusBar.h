#pragma once

#include <QImage>
#include <QWidget>
#include <string>

#include "ProgressWindow.h"

class QLabel;
class QPushButton;

// The strip that shows the rendered percentage bar.
class StatusBarPicture : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;
  void SetImage(const QImage& image);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
};

// The progress window of long listings and exports: three text lines, a bar
// with the percentage in its middle, and a Cancel button. It floats above the
// other windows without taking the focus, and the user's Cancel is only seen
// while Update lets pending events run.
class frmStatusBar : public QWidget, public ProgressWindowBase {
  Q_OBJECT

 public:
  // The program's one progress window, created on first use and kept until
  // the program ends.
  static frmStatusBar& Instance();

  // A window of its own; the program uses Instance(), tests make fresh ones.
  explicit frmStatusBar(QWidget* parent = nullptr);

  void SetText(int index, const std::string& text) override;
  std::string Title() const;
  void SetTitle(const std::string& title);

  void Show() override;
  void Hide() override;
  bool Visible() const override;

  // The bar as last drawn: background white, foreground blue.
  const QImage& BarImage() const { return bar_; }
  QPushButton& CancelButton() { return *cmdCancel_; }
  QLabel& Line(int index);

 protected:
  void DrawPercent(int32_t percent) override;
  void ProcessEvents() override;

 private:
  QLabel* lblProgress_[3] = {};
  StatusBarPicture* picStatusBar_ = nullptr;
  QPushButton* cmdCancel_ = nullptr;
  QImage bar_;
  QFont barFont_;
  bool shownBefore_ = false;
};
