#pragma once

#include <QWidget>
#include <string>

class QLabel;

// "Halvex Korvane version 1.02.0006 comment": the major number, the minor
// number as two digits and the revision as four digits, with leading zeros.
std::string VersionLine(const std::string& description, int major, int minor, int revision,
                        const std::string& comment);

// The help window: what the program does, and its version. One window for
// the program's life; showing it again brings the same window forward.
class frmHelp : public QWidget {
  Q_OBJECT

 public:
  static frmHelp& Instance();
  // Shows the help window without waiting for it to close.
  static void Show();

  QLabel& VersionLabel() { return *lblVersion_; }

 private:
  frmHelp();
  QLabel* lblVersion_ = nullptr;
};
