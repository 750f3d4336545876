#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>

// The time text of the list line `line` ("mm/dd/yyyy hh:nn:ss.ttt"), empty when
// the line has none: the dialog starts with the selected line's time.
QString TimeOfListLine(const QString& line);

// The tick count of what was typed in the Go to time dialog: a time as
// ParseTimeText reads it, or a line pasted from the sample list, which stands
// for its sample's time. Nothing when it is neither; `why` then says what is
// wrong with it as a time.
std::optional<int64_t> TypedTimeTicks(const QString& typed, std::string* why);
