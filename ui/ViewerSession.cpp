/*
 * Answers commands from the one open trend, which counts as either a history or a data file, so at
 * most one of History and DataFile is non-empty. Page starts count from 1 and are computed in 64
 * bits, then held within int32_t.
 */
#include "ViewerSession.h"

#include <algorithm>
#include <limits>

#include "FileTools.h"
#include "ListSamples.h"

namespace {
// The accessors return references, so their empty answer must outlive the call.
const std::string kNone;
}  // namespace

const std::string& ViewerSession::Path() const { return trend_ ? trend_->path : kNone; }

const std::string& ViewerSession::DataFile() const {
  return trend_ && !trend_->IsHistory() ? trend_->path : kNone;
}

const std::string& ViewerSession::History() const {
  return trend_ && trend_->IsHistory() ? trend_->path : kNone;
}

std::string ViewerSession::SaveTarget() const {
  return History().empty() ? std::string() : StripExtension(History()) + ".csv";
}

void ViewerSession::Opened(OpenedTrend trend, int32_t pageStart) {
  trend_ = std::move(trend);
  pageStart_ = pageStart;
  sampleCount_ = 0;
  selected_ = 0;
}

int32_t ViewerSession::PageHolding(int64_t n) {
  // Sample kPageSize gives 1, sample kPageSize + 1 gives kPageSize + 1; n below 1 counts as 1.
  const int64_t start = 1 + (std::max<int64_t>(n, 1) - 1) / kPageSize * kPageSize;
  return static_cast<int32_t>(std::min<int64_t>(start, std::numeric_limits<int32_t>::max()));
}

int32_t ViewerSession::PreviousPageStart() const {
  return static_cast<int32_t>(std::max<int64_t>(int64_t{pageStart_} - kPageSize, 1));
}

int32_t ViewerSession::NextPageStart() const {
  return static_cast<int32_t>(
      std::min<int64_t>(int64_t{pageStart_} + kPageSize, std::numeric_limits<int32_t>::max()));
}
