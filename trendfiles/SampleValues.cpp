/*
 * Turns file sizes into a sample count: 249 bytes, a 224-byte header and 2-byte records give 12.5,
 * so 12.
 */
#include "SampleValues.h"

#include <cmath>

#include "TrendError.h"

int64_t SampleCountOf(int64_t fileSize, int64_t headerSize, int32_t recordSize) {
  if (recordSize <= 0) RaiseError(kErrOverflow);
  const double count = std::nearbyint(
      (static_cast<double>(fileSize) - static_cast<double>(headerSize)) / recordSize);
  return count < 0 ? 0 : static_cast<int64_t>(count);
}
