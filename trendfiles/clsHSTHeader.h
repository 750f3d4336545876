#pragma once

#include <cstdint>
#include <string>

#include "BinaryFile.h"
#include "SharedHeaderFields.h"
#include "clsHSTMaster.h"

// One file header of a history file, in one form whatever its layout.
class clsHSTHeader : public SharedHeaderFields {
 public:
  std::string Name;
  // ID to EndEvNo: SharedHeaderFields.

  // Reads one record at the file's current position in the layout that the
  // master header's Version selects and advances past it; an unknown master
  // version reads nothing and leaves the position where it is.
  void Load(BinaryFile& FileNo, const clsHSTMaster& master);
};
