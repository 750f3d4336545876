#include "frmHelp.h"

#include <QLabel>
#include <charconv>
#include <cstdlib>

#include "LayoutUnits.h"
#include "Version.h"

namespace {

// The number in decimal, with leading zeros up to the given count of digits.
std::string Digits(int value, int minDigits) {
  char buffer[16];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, std::abs(long{value})).ptr;
  std::string digits(buffer, end);
  if (static_cast<int>(digits.size()) < minDigits)
    digits.insert(0, static_cast<size_t>(minDigits) - digits.size(), '0');
  return value < 0 ? "-" + digits : digits;
}

const char* const kText1 =
    "Halvex Korvane displays and exports all data from Halvex trend files. This includes data "
    "and HST files from periodic, event, or SPC trends from Halvex v3 to v6.00 or higher. It "
    "reads 2-byte (scaled) trends and 8-byte (unscaled) trends.";
const char* const kText2 =
    "Click the Open button and select the trend file you wish to view. The header information "
    "will be displayed in the left pane of the window. If you wish to see the data (samples) "
    "from a data file, check the Show Data checkbox before opening the data file. Up to 32,768 "
    "samples will be displayed in the right pane. If the file contains more samples, use the "
    "navigation buttons at the bottom of the window to view the first, previous, next, or last "
    "set of samples. If samples haven't been written to (such as a new, empty trend file or an "
    "old file that has been partially overwritten) they will be labeled <Uninitialized data>. "
    "Uninitialized, NA, and GATED samples may be hidden by checking \"Hide Invalid Samples\".";
const char* const kText3 =
    "All information is shown in the raw format as read from the trend file. When possible, it "
    "will be followed by a scaled or formatted value in square brackets.";
const char* const kText5 =
    "When viewing HST files you may press the Save button to save its headers and all samples "
    "from all data files for that trend. The data will be saved in CSV format in the same folder "
    "as the trend data files.";
const char* const kText4 =
    "For more about the layout and handling of trend files, see the trend file articles in "
    "Halvex's knowledge base.";

QLabel* AddLabel(QWidget* parent, const QString& text, float left, float top, float width,
                 float height) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  PlaceInLayoutUnits(*label, {left, top, width, height});
  return label;
}

}  // namespace

std::string VersionLine(const std::string& description, int major, int minor, int revision,
                        const std::string& comment) {
  return description + " version " + Digits(major, 1) + "." + Digits(minor, 2) + "." +
         Digits(revision, 4) + " " + comment;
}

frmHelp& frmHelp::Instance() {
  // Never deleted: closing the window only hides it.
  static frmHelp* instance = new frmHelp();
  return *instance;
}

void frmHelp::Show() {
  frmHelp& window = Instance();
  window.show();
  window.raise();
  window.activateWindow();
}

frmHelp::frmHelp()
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setWindowTitle(QStringLiteral("Help"));
  // Never keeps the program running once the viewer window has closed.
  setAttribute(Qt::WA_QuitOnClose, false);
  setFixedSize(LayoutToPixelsX(*this, 7305), LayoutToPixelsY(*this, 4620));

  lblVersion_ = AddLabel(this, QStringLiteral("<Version>"), 120, 120, 5895, 255);
  AddLabel(this, QString::fromLatin1(kText1), 120, 480, 7125, 675);
  AddLabel(this, QString::fromLatin1(kText2), 120, 1200, 7095, 1575);
  AddLabel(this, QString::fromLatin1(kText3), 120, 2880, 7095, 495);
  AddLabel(this, QString::fromLatin1(kText5), 120, 3360, 7095, 615);
  AddLabel(this, QString::fromLatin1(kText4), 120, 4080, 7095, 495);

  lblVersion_->setText(QString::fromLatin1(VersionLine(
      kVersionDescription, kVersionMajor, kVersionMinor, kVersionRevision, kVersionComment)));

  CentreOnScreen(*this);
}
