#pragma once

// The loaded headers as Python dicts: one entry per field under the field's
// own name, holding the value as read. Texts are cut at their first NUL (the
// rest is padding) and decoded byte for byte (Latin-1), so no byte is lost or
// refused; times are the stored number (seconds since 1970 in the narrow
// layouts, ticks since 1601 in the wide ones), None when nothing was stored.

#include <pybind11/pybind11.h>

#include "TrendSource.h"

// The master header of a history file, or the header of a data file.
pybind11::dict HeaderDict(const TrendSource& source);
// The header of a data file.
pybind11::dict DataHeaderDict(const clsDataHeader& header);
// The file headers of a history file in file order; empty for a data file.
pybind11::list FileHeaderDicts(const TrendSource& source);
