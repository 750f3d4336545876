#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The list the engine fills in list mode: the viewer's sample list, standard
// output for the command-line tool, a recorder in tests.
class SampleList {
 public:
  virtual ~SampleList() = default;
  virtual void SetVisible(bool visible) = 0;
  virtual bool Visible() const = 0;
  virtual void Clear() = 0;
  // A line that shows no sample (the note that none is valid).
  virtual void AddItem(std::string_view line) = 0;
  // Sample lines, end to end in text: line i ends at ends[i], starts where
  // line i - 1 ends (the first at 0) and shows sample sampleNumbers[i]. The
  // engine hands a page's lines this way, a run at a time, so that a list that
  // keeps its lines in one store copies them once; by default each goes to
  // AddItem.
  virtual void AddItems(std::string_view text, std::span<const uint32_t> ends,
                        std::span<const int32_t> sampleNumbers) {
    (void)sampleNumbers;
    std::size_t start = 0;
    for (const uint32_t end : ends) {
      AddItem(text.substr(start, end - start));
      start = end;
    }
  }
};
