#include "TrendEnvelope.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <limits>

#include "EnvelopeCache.h"
#include "ListSamples.h"
#include "SampleText.h"
#include "StringTools.h"
#include "ThreadTools.h"
#include "TrendError.h"
#include "TrendFileOpening.h"

namespace {

// The progress of summarising all files, by records read; shows the window
// once the work has taken longer than the quiet time and hides it again if it did.
class BuildProgress {
 public:
  BuildProgress(ProgressWindow& window, int64_t total, std::chrono::milliseconds quietTime)
      : window_(window),
        total_(total),
        quietTime_(quietTime),
        start_(std::chrono::steady_clock::now()) {}
  ~BuildProgress() {
    if (shown_) window_.Hide();
  }

  // False when the user pressed Cancel.
  bool Advance(int64_t done) {
    if (!shown_) {
      if (std::chrono::steady_clock::now() - start_ < quietTime_) return true;
      if (!window_.Visible()) {
        window_.Show();
        shown_ = true;
      }
      window_.SetText(0, "Summarising samples for the chart");
      window_.SetText(1, "");
    }
    const double share = total_ > 0 ? static_cast<double>(done) / static_cast<double>(total_) : 1;
    int32_t cancel = 0;
    window_.Update(static_cast<int32_t>(std::nearbyint(share * 100.0)), cancel);
    return cancel != 2;
  }

 private:
  ProgressWindow& window_;
  int64_t total_;
  std::chrono::milliseconds quietTime_;
  std::chrono::steady_clock::time_point start_;
  bool shown_ = false;
};

// The envelope of a data file, whose header is loaded here unless the trend's
// opening loaded it already. Its failures name the file.
std::unique_ptr<DataFileEnvelope> OpenDataFile(const std::string& path,
                                               std::shared_ptr<clsDataHeader> header,
                                               MessageSink& messages) {
  auto file = NamingFile(path, [&] {
    auto opened = std::make_unique<BinaryFile>(path);
    if (!header) {
      header = std::make_shared<clsDataHeader>();
      header->Load(*opened, messages);
    }
    return opened;
  });
  if (IsNarrowLayout(header->Version) || IsWideLayout(header->Version)) {
    if (RecordKindOf(*header) == RecordKind::None) {
      throw UnlistableTrendError(UnknownHistoryTypeText(header->HistoryType));
    }
  }
  return NamingFile(
      path, [&] { return std::make_unique<DataFileEnvelope>(std::move(file), std::move(header)); });
}

}  // namespace

std::unique_ptr<TrendEnvelope> TrendEnvelope::Open(const OpenedTrend& opened,
                                                   ProgressWindow& progress, MessageSink& messages,
                                                   std::chrono::milliseconds quietTime,
                                                   const std::string& cacheFolder) {
  const EnvelopeCache cache(cacheFolder);
  std::unique_ptr<TrendEnvelope> trend(new TrendEnvelope());
  trend->path_ = opened.path;
  trend->history_ = opened.IsHistory();
  // Missing data files of a history file are passed over, as the CSV export does.
  for (const TrendDataFile& file : opened.dataFiles) {
    trend->files_.push_back(
        OpenDataFile(file.path, opened.data ? opened.data->header() : nullptr, messages));
    trend->indexes_.push_back(file.index);
  }

  int64_t total = 0;
  for (const auto& file : trend->files_) total += file->SampleCount();
  BuildProgress build(progress, total, quietTime);
  int64_t before = 0;
  bool stored = false;
  for (std::size_t i = 0; i < trend->files_.size(); ++i) {
    DataFileEnvelope& file = *trend->files_[i];
    const std::optional<std::string> kept = cache.Load(file.Identity());
    if (!kept || !file.RestoreSummary(*kept)) {
      const bool built = NamingFile(opened.dataFiles[i].path, [&] {
        return file.Build([&](int64_t done) { return build.Advance(before + done); });
      });
      if (!built) return nullptr;
      if (cache.Enabled()) {
        cache.Store(file.Identity(), file.SummaryBody());
        stored = true;
      }
    }
    before += file.SampleCount();
  }
  if (stored) cache.Trim();
  return trend;
}

BucketStats TrendEnvelope::Totals() const {
  BucketStats totals;
  for (const auto& file : files_) totals.Add(file->Totals());
  return totals;
}

int64_t TrendEnvelope::SampleCount() const {
  int64_t count = 0;
  for (const auto& file : files_) count += file->SampleCount();
  return count;
}

int64_t TrendEnvelope::Uninitialized() const {
  int64_t count = 0;
  for (const auto& file : files_) count += file->Uninitialized();
  return count;
}

int64_t TrendEnvelope::FirstTicks() const {
  int64_t first = std::numeric_limits<int64_t>::max();
  for (const auto& file : files_) {
    if (file->Totals().Samples > 0) first = std::min(first, file->FirstTicks());
  }
  return first;
}

int64_t TrendEnvelope::LastTicks() const {
  int64_t last = std::numeric_limits<int64_t>::min();
  for (const auto& file : files_) {
    if (file->Totals().Samples > 0) last = std::max(last, file->LastTicks());
  }
  return last;
}

std::string TrendEnvelope::Units() const {
  return files_.empty() ? std::string() : SampleUnitsText(files_.front()->Header().sEngUnits);
}

std::size_t TrendEnvelope::SummaryBytes() const {
  std::size_t bytes = 0;
  for (const auto& file : files_) bytes += file->SummaryBytes();
  return bytes;
}

namespace {

// A part of a bucketing holds at least this many buckets: each part walks
// every file's summary from its root and reads the leaves at its own ends.
constexpr int64_t kLeastPartBuckets = 64;
// Parts a thread is given, about: a late start of one thread then leaves
// little idle time at the end.
constexpr int64_t kPartsPerThread = 2;
constexpr int32_t kMaxBucketThreads = 8;

}  // namespace

// The buckets are answered in parts, each on one thread, the files taken in
// their order within a part: a part of the index gives its buckets what the
// whole gives them, so each bucket takes the same parts in the same order as
// one walk over the whole would give it. Of several errors, the one of the
// earliest file is raised (of one file, that of its earliest part), as one
// walk over the files in order would raise it.
std::vector<BucketStats> TrendEnvelope::Buckets(int64_t t0, int64_t t1, int64_t n,
                                                int32_t threads) const {
  if (n < 1 || t0 > t1) RaiseError(kErrInvalidCall);
  const BucketIndex index(t0, t1, n);
  std::vector<BucketStats> buckets(static_cast<std::size_t>(n));
  if (threads <= 0) threads = std::min(AvailableCores(), kMaxBucketThreads);
  const int64_t most = std::max<int64_t>(1, n / kLeastPartBuckets);
  const int64_t workers = std::clamp<int64_t>(threads, 1, most);
  const int64_t parts = workers == 1 ? 1 : std::min(most, kPartsPerThread * workers);
  if (parts == 1) {
    for (const auto& file : files_) file->AddBuckets(index, buckets);
    return buckets;
  }

  // Of each part, the first file that failed (every part runs to its end).
  struct Failure {
    std::size_t file = std::numeric_limits<std::size_t>::max();
    std::exception_ptr error;
  };
  std::vector<Failure> failures(static_cast<std::size_t>(parts));
  std::atomic<int64_t> next{0};
  const auto work = [&] {
    for (int64_t p; (p = next++) < parts;) {
      const BucketIndex part = index.Part(n * p / parts, n * (p + 1) / parts);
      for (std::size_t f = 0; f < files_.size(); ++f) {
        try {
          files_[f]->AddBuckets(part, buckets);
        } catch (...) {
          failures[static_cast<std::size_t>(p)] = {f, std::current_exception()};
          break;
        }
      }
    }
  };
  RunBesideHelpers(
      static_cast<int32_t>(workers), [&](int32_t) { work(); }, work);
  const auto first =
      std::min_element(failures.begin(), failures.end(),
                       [](const Failure& a, const Failure& b) { return a.file < b.file; });
  if (first->error) std::rethrow_exception(first->error);
  return buckets;
}

std::vector<EnvelopeSample> TrendEnvelope::Samples(int64_t t0, int64_t t1, std::size_t limit,
                                                   bool& complete) const {
  std::vector<EnvelopeSample> samples;
  complete = true;
  for (std::size_t i = 0; i < files_.size() && complete; ++i) {
    complete = files_[i]->AddSamples(t0, t1, limit, static_cast<int32_t>(i), samples);
  }
  if (!complete) return {};
  std::stable_sort(
      samples.begin(), samples.end(),
      [](const EnvelopeSample& a, const EnvelopeSample& b) { return a.Ticks < b.Ticks; });
  return samples;
}
