#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BucketStats.h"
#include "DataFileEnvelope.h"
#include "ProgressWindow.h"
#include "TrendError.h"
#include "TrendFileOpening.h"

// Raised for a data file whose samples the listing does not list because of
// its history type; the description is the listing's message for it
// ("Unknown history type:2").
class UnlistableTrendError : public TrendError {
 public:
  explicit UnlistableTrendError(std::string message)
      : TrendError(kErrInvalidCall, std::move(message)) {}
};

// The envelope of a whole trend: of one data file, or of every data file of a
// history file that exists, in file order, on one time axis.
class TrendEnvelope {
 public:
  // Summarises every data file of an opened trend (the readers' messages to
  // `messages`), driving the progress window: it is shown only when the work takes longer than a
  // moment, and its Cancel makes Open return null. Raises the trend errors of reading the files and
  // of data files whose samples cannot be listed. quietTime: how long the work runs before the
  // window is shown. cacheFolder: where the data files' summaries are kept
  // between runs (EnvelopeCache); empty: none kept, each built from the file.
  static std::unique_ptr<TrendEnvelope> Open(
      const OpenedTrend& trend, ProgressWindow& progress, MessageSink& messages,
      std::chrono::milliseconds quietTime = std::chrono::milliseconds{300},
      const std::string& cacheFolder = {});

  bool IsHistory() const { return history_; }
  // The trend file it was opened from.
  const std::string& Path() const { return path_; }
  // The data files with their history file index (0 for a lone data file).
  const std::vector<std::unique_ptr<DataFileEnvelope>>& Files() const { return files_; }
  const std::vector<int32_t>& FileIndexes() const { return indexes_; }

  BucketStats Totals() const;
  int64_t SampleCount() const;
  int64_t Uninitialized() const;
  // The least and greatest tick count of the samples that are not
  // uninitialized; meaningless when Totals().Samples is 0.
  int64_t FirstTicks() const;
  int64_t LastTicks() const;
  // The units text of the first data file, as the sample lines show it.
  std::string Units() const;
  std::size_t SummaryBytes() const;

  // The buckets of [t0, t1] split n ways (BucketIndex), answered on up to
  // `threads` threads (0: as many as there are cores to run on, up to 8).
  std::vector<BucketStats> Buckets(int64_t t0, int64_t t1, int64_t n, int32_t threads = 0) const;
  // The samples that are not uninitialized in [t0, t1], ordered by time (equal
  // times in file order); empty and complete false when there are more than
  // limit of them.
  std::vector<EnvelopeSample> Samples(int64_t t0, int64_t t1, std::size_t limit,
                                      bool& complete) const;

 private:
  TrendEnvelope() = default;
  bool history_ = false;
  std::string path_;
  std::vector<std::unique_ptr<DataFileEnvelope>> files_;
  std::vector<int32_t> indexes_;
};
