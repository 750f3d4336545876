#pragma once

#include <QWidget>
#include <string>
#include <vector>

class QLabel;
class QScrollArea;

// "Halvex Korvane version 1.02.0006 comment": the major number, the minor
// number as two digits and the revision as four digits, with leading zeros.
std::string VersionLine(const std::string& description, int major, int minor, int revision,
                        const std::string& comment);

// The help window: what the program does, how its window is used, and its
// version. One window for the program's life; showing it again brings the
// same window forward. It can be resized; its texts wrap at its width. The
// version line, the texts on opening and saving and the note on further
// reading are always shown whole; the texts on the chart, Go to time, Save As,
// the recent files and drop lie in an area between them that scrolls when the
// window is lower than all need. It starts as tall as its texts need, but no
// taller than the screen's room.
class frmHelp : public QWidget {
  Q_OBJECT

 public:
  static frmHelp& Instance();
  // Shows the help window without waiting for it to close.
  static void Show();

  QLabel& VersionLabel() { return *lblVersion_; }
  // The texts from the top down, the version line first.
  const std::vector<QLabel*>& Texts() const { return texts_; }
  // The area that holds the texts on using the window beyond open and save.
  QScrollArea& ScrolledTexts() { return *scrolled_; }
  // The height that shows every text without scrolling, at the current width.
  int FullHeight() const { return fullHeight_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Esc and Enter close the window.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  frmHelp();
  // Places the texts one below the other at the window's width and keeps the
  // window at least as tall as its least; returns the height all need.
  int LayOutTexts();
  // As tall as all texts need, within the room of the screen; centred there.
  void FitToScreen();

  QLabel* lblVersion_ = nullptr;
  std::vector<QLabel*> texts_;
  std::vector<QLabel*> top_, usage_;
  QLabel* foot_ = nullptr;
  QScrollArea* scrolled_ = nullptr;
  int fullHeight_ = 0;
};
