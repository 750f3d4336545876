/*
 * Lets the user edit a value axis in a modal dialog built on the spot. The widgets start from the
 * caller's setting, OK checks the input into a local copy, and only an accepted dialog copies that
 * back. Cancelling therefore leaves the caller's setting untouched.
 */
#include "ChartAxisDialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ChartValueAxis.h"

bool EditAxisSetting(QWidget* parent, const QString& units, const ValueScale& shown,
                     AxisSetting& setting) {
  QDialog dialog(parent);
  dialog.setWindowTitle(units.isEmpty() ? QStringLiteral("Value Axis")
                                        : QStringLiteral("Value Axis [%1]").arg(units));
  auto* form = new QFormLayout(&dialog);
  auto* automatic = new QCheckBox(QStringLiteral("&Automatic: from the values shown"), &dialog);
  automatic->setChecked(setting.Automatic);
  // 17 significant digits bring a double back exactly, so pressing OK on untouched limits does not
  // shift them.
  const auto number = [](double v) { return QString::number(v, 'g', 17); };
  auto* from = new QLineEdit(number(setting.Automatic ? shown.Lo : setting.Lo), &dialog);
  auto* to = new QLineEdit(number(setting.Automatic ? shown.Hi : setting.Hi), &dialog);
  from->setObjectName(QStringLiteral("txtAxisFrom"));
  to->setObjectName(QStringLiteral("txtAxisTo"));
  auto* log = new QCheckBox(QStringLiteral("&Logarithmic"), &dialog);
  log->setChecked(setting.Log);
  auto* problem = new QLabel(&dialog);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  form->addRow(automatic);
  form->addRow(QStringLiteral("&From:"), from);
  form->addRow(QStringLiteral("&To:"), to);
  form->addRow(log);
  form->addRow(problem);
  form->addRow(buttons);
  const auto enable = [&] {
    from->setEnabled(!automatic->isChecked());
    to->setEnabled(!automatic->isChecked());
  };
  // Called once by hand, since the check box got its state before the signal was connected.
  enable();
  QObject::connect(automatic, &QCheckBox::toggled, &dialog, enable);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  AxisSetting result = setting;
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    result.Automatic = automatic->isChecked();
    result.Log = log->isChecked();
    // An automatic axis skips the check and keeps the earlier typed limits in the setting,
    // whatever the disabled fields contain.
    if (!result.Automatic) {
      bool okFrom = false, okTo = false;
      const double lo = from->text().trimmed().toDouble(&okFrom);
      const double hi = to->text().trimmed().toDouble(&okTo);
      ValueScale scale;
      if (!okFrom || !okTo || !MakeScale(lo, hi, result.Log, scale)) {
        problem->setText(result.Log ? QStringLiteral("Give two different numbers above 0.")
                                    : QStringLiteral("Give two different numbers."));
        // Returning without accept() keeps the dialog open with the reason shown; result is
        // written again at the next OK.
        return;
      }
      // The limits are taken from the scale MakeScale filled in, not straight from the fields.
      result.Lo = scale.Lo;
      result.Hi = scale.Hi;
    }
    dialog.accept();
  });
  if (dialog.exec() != QDialog::Accepted) return false;
  setting = result;
  return true;
}
