/*
 * Loads a history file front to back and hands out its file headers by checked index. The master
 * header comes first because its counts size the list and its version selects the layout of the
 * file headers.
 */
#include "clsHST.h"

#include <limits>

#include "TrendError.h"

namespace {

bool Fits16(int32_t v) {
  return v >= std::numeric_limits<int16_t>::min() && v <= std::numeric_limits<int16_t>::max();
}

}  // namespace

void clsHST::Load(BinaryFile& FileNo) {
  headers_.clear();  // the old headers belong to the old master header
  master_ = std::make_shared<clsHSTMaster>();
  master_->Load(FileNo);

  // The count and the last index are 16-bit quantities in this format.
  const int32_t count = int32_t{master_->nFiles} + master_->AddOn;
  if (!Fits16(count) || !Fits16(count - 1)) RaiseError(kErrOverflow);
  if (count <= 0) RaiseError(kErrSubscript);

  headers_.reserve(static_cast<std::size_t>(count));
  for (int32_t i = 0; i < count; ++i) headers_.push_back(std::make_shared<clsHSTHeader>());
  // Each header is read where the one before it ended, so this must run in order, straight after
  // the master header.
  for (const auto& header : headers_) header->Load(FileNo, *master_);
}

std::size_t clsHST::CheckedIndex(int32_t index) const {
  if (index < 0 || index >= HstHeaderCount()) RaiseError(kErrSubscript);
  return static_cast<std::size_t>(index);
}

const std::shared_ptr<clsHSTHeader>& clsHST::HstHeader(int32_t index) {
  return headers_[CheckedIndex(index)];
}

std::shared_ptr<const clsHSTHeader> clsHST::HstHeader(int32_t index) const {
  return headers_[CheckedIndex(index)];
}
