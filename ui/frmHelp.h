#pragma once

#include <QWidget>
#include <string>
#include <vector>

class QLabel;

// "Halvex Korvane version 1.02.0006 comment": the major number, the minor
// number as two digits and the revision as four digits, with leading zeros.
std::string VersionLine(const std::string& description, int major, int minor, int revision,
                        const std::string& comment);

// The help window: what the program does, how its window is used, and its
// version. One window for
// the program's life; showing it again brings the same window forward. It can
// be resized; its texts wrap at its width and it never gets shorter than they
// need.
class frmHelp : public QWidget {
  Q_OBJECT

 public:
  static frmHelp& Instance();
  // Shows the help window without waiting for it to close.
  static void Show();

  QLabel& VersionLabel() { return *lblVersion_; }
  // The texts from the top down, the version line first.
  const std::vector<QLabel*>& Texts() const { return texts_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Esc and Enter close the window.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  frmHelp();
  // Places the texts one below the other at the window's width and keeps the
  // window tall enough for them; returns the height they need.
  int LayOutTexts();

  QLabel* lblVersion_ = nullptr;
  std::vector<QLabel*> texts_;
};
