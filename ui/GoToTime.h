#pragma once

#include <QString>

// The time text of the list line `line` ("mm/dd/yyyy hh:nn:ss.ttt"), empty when
// the line has none: the dialog starts with the selected line's time.
QString TimeOfListLine(const QString& line);
