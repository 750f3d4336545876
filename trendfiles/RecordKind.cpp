/*
 * Classifies a loaded data header's samples by version and history type.
 */
#include "RecordKind.h"

#include "clsDataHeader.h"

RecordKind RecordKindOf(const clsDataHeader& header) {
  return RecordKindOf(header.Version, header.HistoryType);
}
