#pragma once

#include <string_view>

// The list the engine fills in list mode: the viewer's sample list, standard
// output for the command-line tool, a recorder in tests.
class SampleList {
 public:
  virtual ~SampleList() = default;
  virtual void SetVisible(bool visible) = 0;
  virtual bool Visible() const = 0;
  virtual void Clear() = 0;
  virtual void AddItem(std::string_view line) = 0;
};
