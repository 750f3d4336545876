#pragma once

#include <QString>
#include <cstdint>

// Where a listed page lies in its data file, for the label beside the page
// controls: "Page 2 of 916 · samples 32,769–65,536 of 30,000,000". Empty for
// a file without samples.
QString PageLabelText(int64_t pageStart, int64_t sampleCount);

// A whole number with "," between groups of three digits.
QString GroupedNumber(int64_t value);
