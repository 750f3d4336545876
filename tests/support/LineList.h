#pragma once

// The stand-in for the viewer's list where the lower layers are driven
// without a window (the fuzz harness, the list-page benchmark).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "SampleList.h"

// Keeps every line it is given (a page holds up to 32,768), end to end in one
// text rather than a string each.
class LineList : public SampleList {
 public:
  void SetVisible(bool visible) override { visible_ = visible; }
  bool Visible() const override { return visible_; }
  void Clear() override {
    text_.clear();
    ends_.clear();
  }
  void AddItem(std::string_view line) override {
    text_.append(line);
    ends_.push_back(text_.size());
  }
  void AddItems(std::string_view text, std::span<const uint32_t> ends,
                std::span<const int32_t> sampleNumbers) override {
    (void)sampleNumbers;
    const std::size_t base = text_.size();
    // The page's ends at once, the store still growing by steps of its own.
    const std::size_t need = ends_.size() + ends.size();
    if (need > ends_.capacity()) ends_.reserve(std::max(need, 2 * ends_.capacity()));
    text_.append(text.substr(0, ends.empty() ? 0 : ends.back()));
    for (const uint32_t end : ends) ends_.push_back(base + end);
  }
  // Room for `lines` more lines of `bytes` in all, taken at once.
  void Reserve(std::size_t lines, std::size_t bytes) {
    ends_.reserve(ends_.size() + lines);
    text_.reserve(text_.size() + bytes);
  }
  std::size_t Count() const { return ends_.size(); }
  std::string_view Line(std::size_t i) const {
    const std::size_t start = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(text_).substr(start, ends_[i] - start);
  }
  // Views of every line, valid while the list keeps them.
  std::vector<std::string_view> Lines() const {
    std::vector<std::string_view> lines;
    lines.reserve(ends_.size());
    for (std::size_t i = 0; i < ends_.size(); ++i) lines.push_back(Line(i));
    return lines;
  }

 private:
  std::string text_;
  std::vector<std::size_t> ends_;
  bool visible_ = true;
};
