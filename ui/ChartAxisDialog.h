#pragma once

#include <QString>

#include "ChartSeries.h"

class QWidget;

// The dialog of a value axis: automatic or a range typed in, linear or
// logarithmic. shown is the range drawn now, offered as the typed one. Returns
// false when cancelled; a range that cannot be drawn (equal ends, not numbers,
// a log scale not above 0) is refused in the dialog with its reason.
bool EditAxisSetting(QWidget* parent, const QString& units, const ValueScale& shown,
                     AxisSetting& setting);
