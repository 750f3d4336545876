// The summary of a data file as bytes kept between runs, and taken back.

#include <cstring>

#include "DataFileEnvelope.h"

namespace {

// What heads the levels: the sample count and leaf size the summary was built
// with, the uninitialized samples' span, and the number of levels.
struct BodyHead {
  int64_t count, leafSize;
  int64_t hasUninitialized, uninitializedLow, uninitializedHigh;
  int64_t levels;
};

}  // namespace

std::string DataFileEnvelope::SummaryBody() const {
  BodyHead head{count_,
                leafSize_,
                uninitialized_ ? 1 : 0,
                uninitialized_ ? uninitialized_->first : 0,
                uninitialized_ ? uninitialized_->second : 0,
                static_cast<int64_t>(levels_.size())};
  std::string body(reinterpret_cast<const char*>(&head), sizeof head);
  for (const Level& level : levels_) {
    const auto n = static_cast<int64_t>(level.size());
    body.append(reinterpret_cast<const char*>(&n), sizeof n);
    body.append(reinterpret_cast<const char*>(level.data()), level.size() * sizeof(Node));
  }
  return body;
}

bool DataFileEnvelope::RestoreSummary(std::string_view body) {
  BodyHead head{};
  if (body.size() < sizeof head) return false;
  std::memcpy(&head, body.data(), sizeof head);
  body.remove_prefix(sizeof head);
  if (head.count != count_ || head.leafSize != leafSize_ || head.levels < 1 || head.levels > 64) {
    return false;
  }
  // The shape the build gives: the leaves, then levels kFanOut times
  // coarser, up to one root.
  std::vector<Level> levels;
  int64_t expected = std::max<int64_t>(1, (count_ + leafSize_ - 1) / leafSize_);
  for (int64_t i = 0; i < head.levels; ++i) {
    int64_t n = 0;
    if (body.size() < sizeof n) return false;
    std::memcpy(&n, body.data(), sizeof n);
    body.remove_prefix(sizeof n);
    if (n != expected || body.size() < static_cast<std::size_t>(n) * sizeof(Node)) return false;
    Level level(static_cast<std::size_t>(n));
    std::memcpy(level.data(), body.data(), level.size() * sizeof(Node));
    body.remove_prefix(level.size() * sizeof(Node));
    levels.push_back(std::move(level));
    expected = (expected + kFanOut - 1) / kFanOut;
  }
  if (!body.empty() || levels.back().size() != 1) return false;
  levels_ = std::move(levels);
  uninitialized_.reset();
  if (head.hasUninitialized) {
    uninitialized_ = std::pair{head.uninitializedLow, head.uninitializedHigh};
  }
  return true;
}
