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

  // The headers: read-only through a const history file.
  std::shared_ptr<const clsHSTMaster> MasterHeader() const { return master_; }
  const std::shared_ptr<clsHSTMaster>& MasterHeader() { return master_; }
  // Raises 9 for an index outside 0 .. HstHeaderCount() - 1.
  std::shared_ptr<const clsHSTHeader> HstHeader(int32_t index) const;
  const std::shared_ptr<clsHSTHeader>& HstHeader(int32_t index);
  int32_t HstHeaderCount() const { return static_cast<int32_t>(headers_.size()); }

 private:
  std::size_t CheckedIndex(int32_t index) const;

  std::shared_ptr<clsHSTMaster> master_;
  std::vector<std::shared_ptr<clsHSTHeader>> headers_;
};
