#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "BinaryFile.h"
#include "clsHSTHeader.h"
#include "clsHSTMaster.h"

// A loaded history file: the master header and nFiles + AddOn file headers.
class clsHST {
 public:
  // Raises 6 when nFiles + AddOn (or that less one) leaves 16 bits, 9 when the
  // sum is below 1; the master header stays readable either way.
  void Load(BinaryFile& FileNo);

  const std::shared_ptr<clsHSTMaster>& MasterHeader() const { return master_; }
  // Raises 9 for an Index outside 0 .. HstHeaderCount() - 1.
  const std::shared_ptr<clsHSTHeader>& HstHeader(int32_t Index) const;
  int32_t HstHeaderCount() const { return static_cast<int32_t>(headers_.size()); }

 private:
  std::shared_ptr<clsHSTMaster> master_;
  std::vector<std::shared_ptr<clsHSTHeader>> headers_;
};
