#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "TrendFileOpening.h"

// What the viewer has open, which every command after the open acts on: the
// trend as it was opened, the page of its samples on show, the selected sample
// and the history file that Save exports. The file box's text is no part of
// it: the box is read only when the user opens a file.
class ViewerSession {
 public:
  bool IsOpen() const { return trend_.has_value(); }
  // The open trend; only while IsOpen().
  const OpenedTrend& Trend() const { return *trend_; }
  // The open trend file; empty when none is open.
  const std::string& Path() const;
  // The open data file; empty when none is (nothing open, or a history file).
  const std::string& DataFile() const;
  // The history file Save and Save As export; empty when none is open.
  const std::string& History() const;
  // Where Save writes: the history file's name with the extension ".csv".
  std::string SaveTarget() const;

  // The trend just opened, its page starting at sample pageStart.
  void Opened(OpenedTrend trend, int32_t pageStart);

  // The first sample of the page to show (-1 asks the listing for the last).
  int32_t PageStart() const { return pageStart_; }
  void SetPageStart(int32_t pageStart) { pageStart_ = pageStart; }
  // The samples of the open data file the last listing counted; 0 when
  // nothing was listed.
  int32_t SampleCount() const { return sampleCount_; }
  void SetSampleCount(int32_t count) { sampleCount_ = count; }
  // The sample of the list's current line; 0 when none.
  int64_t SelectedSample() const { return selected_; }
  void SetSelectedSample(int64_t sampleNo) { selected_ = sampleNo; }

  // The start of the page that holds sample n (n >= 1).
  static int32_t PageHolding(int64_t n);
  // The pages before and after the one shown.
  int32_t PreviousPageStart() const;
  int32_t NextPageStart() const;

 private:
  std::optional<OpenedTrend> trend_;
  int32_t pageStart_ = 1;
  int32_t sampleCount_ = 0;
  int64_t selected_ = 0;
};
