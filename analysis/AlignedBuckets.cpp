#include "AlignedBuckets.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <thread>

#include "BinaryFile.h"
#include "DateTimeTools.h"
#include "FileTools.h"
#include "ListSamples.h"
#include "RecordKind.h"
#include "SampleDecoder.h"
#include "ThreadTools.h"
#include "TrendEnvelope.h"
#include "TrendFileOpening.h"
#include "clsDataHeader.h"

namespace {

__extension__ using Wide = __int128;

constexpr std::string_view kAggregateNames[] = {"mean", "min", "max", "first", "last", "count"};

// Samples decoded at a time.
constexpr int64_t kBlock = 65536;

int64_t FloorDiv(Wide a, int64_t b) {
  Wide q = a / b;
  if (a % b != 0 && a < 0) --q;
  return static_cast<int64_t>(q);
}

int64_t Clamped(Wide t) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  return t > kMax ? kMax : t < kMin ? kMin : static_cast<int64_t>(t);
}

// A decimal number "12", "1.5", ".25" times unit ticks, exact in ticks.
std::optional<int64_t> TicksOfNumber(std::string_view digits, int64_t unit) {
  const std::size_t point = digits.find('.');
  const std::string_view whole = digits.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : digits.substr(point + 1);
  if (whole.empty() && fraction.empty()) return std::nullopt;
  Wide ticks = 0;
  for (char c : whole) {
    if (c < '0' || c > '9') return std::nullopt;
    ticks = ticks * 10 + (c - '0');
    if (ticks > std::numeric_limits<int64_t>::max()) return std::nullopt;
  }
  ticks *= unit;
  Wide scale = unit;
  for (char c : fraction) {
    if (c < '0' || c > '9') return std::nullopt;
    if (scale % 10 != 0) return std::nullopt;  // finer than a tick
    scale /= 10;
    ticks += scale * (c - '0');
  }
  if (ticks < 1 || ticks > std::numeric_limits<int64_t>::max()) return std::nullopt;
  return static_cast<int64_t>(ticks);
}

}  // namespace

std::string_view AggregateName(AlignAggregate aggregate) {
  return kAggregateNames[static_cast<std::size_t>(aggregate)];
}

std::optional<int64_t> ParseAlignInterval(std::string_view text) {
  static constexpr struct {
    std::string_view suffix;
    int64_t ticks;
  } kUnits[] = {{"min", 60 * kTicksPerSecond},
                {"s", kTicksPerSecond},
                {"h", 3600 * kTicksPerSecond},
                {"d", kTicksPerDay}};
  for (const auto& unit : kUnits) {
    if (text.size() > unit.suffix.size() &&
        text.substr(text.size() - unit.suffix.size()) == unit.suffix) {
      return TicksOfNumber(text.substr(0, text.size() - unit.suffix.size()), unit.ticks);
    }
  }
  return TicksOfNumber(text, kTicksPerSecond);
}

std::optional<std::vector<AlignAggregate>> ParseAlignAggregates(std::string_view text) {
  std::vector<AlignAggregate> list;
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view name = text.substr(0, comma);
    const auto* found = std::find(std::begin(kAggregateNames), std::end(kAggregateNames), name);
    if (found == std::end(kAggregateNames)) return std::nullopt;
    const auto aggregate = static_cast<AlignAggregate>(found - std::begin(kAggregateNames));
    if (std::find(list.begin(), list.end(), aggregate) != list.end()) return std::nullopt;
    list.push_back(aggregate);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return list;
}

// The value and status of every 16-bit stored value of a data file, as the
// decoder gives them to a sample that is not uninitialized: a 2-byte file is
// read by looking its values up, as the statistics read it.
struct TwoByteValues {
  explicit TwoByteValues(const SampleDecoder& decoder) {
    std::vector<int16_t> records(65536);
    for (int32_t i = 0; i < 65536; ++i)
      records[static_cast<std::size_t>(i)] = static_cast<int16_t>(i - 32768);
    // Sample numbers 1 .. Limit() are the ones that are not uninitialized.
    const int64_t batch = std::min<int64_t>(decoder.Limit(), 65536);
    for (int64_t at = 0; at < 65536; at += batch) {
      const int64_t n = std::min<int64_t>(batch, 65536 - at);
      decoder.Decode(reinterpret_cast<const std::byte*>(records.data() + at), 1, n, nullptr,
                     nullptr, value + at, status + at);
    }
  }
  double value[65536];
  SampleStatus status[65536];
};

// A data file of an input: what reading it needs, without holding it open,
// so that neither open files nor tables grow with the number of data files.
struct AlignedTable::DataFile {
  std::string path;
  std::unique_ptr<SampleDecoder> decoder;
  int64_t count = 0;
  bool inOrder = true;  // event times in order (EventTimesInOrder), checked once
};

namespace {

// A data file opened for one pass (rows to find, a window of buckets).
class DataFileReader {
 public:
  explicit DataFileReader(const std::string& path, const SampleDecoder& decoder, int64_t count,
                          bool inOrder)
      : file_(path), decoder_(decoder), count_(count), inOrder_(inOrder) {
    if (decoder.Kind() == RecordKind::Periodic2 && decoder.Limit() >= 1 && count > 0) {
      twoByte_ = std::make_unique<const TwoByteValues>(decoder);
    }
  }

  RecordSpan Span(const TickRange& range) {
    return LocateRecords(decoder_, file_, count_, range, inOrder_);
  }

  // Decodes samples first .. first + n - 1 into the arrays.
  void Read(int64_t first, int64_t n, std::vector<std::byte>& records, std::vector<int64_t>& ticks,
            std::vector<double>& value, std::vector<SampleStatus>& status) const {
    const auto size = static_cast<std::size_t>(n);
    records.resize(size * static_cast<std::size_t>(decoder_.RecordSize()));
    ticks.resize(size);
    value.resize(size);
    status.resize(size);
    file_.ReadAt(decoder_.RecordPosition(first), records.data(), records.size());
    if (IsEventKind(decoder_.Kind())) {
      decoder_.Decode(records.data(), first, n, ticks.data(), nullptr, value.data(), status.data());
      return;
    }
    // Periodic times step by one period: both ends are checked against the
    // 64-bit range, as the decoder checks them, and those between follow.
    const int64_t start = PeriodicTicks(decoder_.StartTicks(), first, decoder_.PeriodMillis());
    PeriodicTicks(decoder_.StartTicks(), first + n - 1, decoder_.PeriodMillis());
    const int64_t step = int64_t{decoder_.PeriodMillis()} * kTicksPerMilli;
    for (int64_t k = 0; k < n; ++k) ticks[static_cast<std::size_t>(k)] = start + k * step;
    if (!twoByte_) {
      decoder_.Decode(records.data(), first, n, nullptr, nullptr, value.data(), status.data());
      return;
    }
    const int64_t limit = decoder_.Limit();
    for (int64_t k = 0; k < n; ++k) {
      int16_t raw;
      std::memcpy(&raw, records.data() + 2 * k, sizeof raw);
      // The table's place of the value: raw + 32768.
      const std::size_t at = static_cast<std::size_t>(static_cast<uint16_t>(raw)) ^ 0x8000U;
      value[static_cast<std::size_t>(k)] = twoByte_->value[at];
      status[static_cast<std::size_t>(k)] =
          first + k > limit ? SampleStatus::Uninitialized : twoByte_->status[at];
    }
  }

 private:
  BinaryFile file_;
  const SampleDecoder& decoder_;
  int64_t count_;
  bool inOrder_;
  std::unique_ptr<const TwoByteValues> twoByte_;  // of a 2-byte file with samples to read
};

}  // namespace

struct AlignedTable::Input {
  std::vector<DataFile> files;
};

namespace {

// The scratch arrays of one reader of blocks.
struct Scratch {
  std::vector<std::byte> records;
  std::vector<int64_t> ticks;
  std::vector<double> value;
  std::vector<SampleStatus> status;
};

}  // namespace

AlignedTable::AlignedTable(const std::vector<std::string>& inputs, int64_t interval,
                           const TickRange& range, MessageSink& messages)
    : interval_(interval), range_(range) {
  if (interval < 1) RaiseError(kErrInvalidCall);
  for (const std::string& path : inputs) {
    Input input;
    for (const TrendDataFile& dataFile : LoadTrendFile(path, messages).dataFiles) {
      DataFile f;
      f.path = dataFile.path;
      BinaryFile file(dataFile.path);
      clsDataHeader header;
      header.Load(file, messages);
      if (IsNarrowLayout(header.Version) || IsWideLayout(header.Version)) {
        if (RecordKindOf(header) == RecordKind::None) {
          throw UnlistableTrendError(UnknownHistoryTypeText(header.HistoryType));
        }
      }
      f.decoder = std::make_unique<SampleDecoder>(header);
      f.count = f.decoder->SampleCount(header.FileSize);
      if (IsEventKind(f.decoder->Kind())) {
        f.inOrder = EventTimesInOrder(*f.decoder, file, f.count);
      }
      input.files.push_back(std::move(f));
    }
    inputs_.push_back(std::move(input));
  }
  FindRows();
}

AlignedTable::~AlignedTable() = default;

std::size_t AlignedTable::Inputs() const { return inputs_.size(); }

int64_t AlignedTable::RowTicks(int64_t r) const {
  return Clamped(Wide{kTicks1601To1970} + (Wide{firstBucket_} + r) * interval_);
}

void AlignedTable::FindRows() {
  if (range_.IsEmpty()) return;
  const bool openFrom = range_.From == TickRange::kOpenFrom;
  const bool openTo = range_.To == TickRange::kOpenTo;
  int64_t earliest = std::numeric_limits<int64_t>::max();
  int64_t latest = std::numeric_limits<int64_t>::min();
  if (openFrom || openTo) {
    // The earliest and latest ok sample: in a span in time order the first
    // and last ok one in file order, found from its ends; else every one.
    Scratch s;
    const auto take = [&](int64_t i) {
      earliest = std::min(earliest, s.ticks[static_cast<std::size_t>(i)]);
      latest = std::max(latest, s.ticks[static_cast<std::size_t>(i)]);
    };
    for (const Input& input : inputs_) {
      for (const DataFile& f : input.files) {
        DataFileReader reader(f.path, *f.decoder, f.count, f.inOrder);
        const RecordSpan span = reader.Span(range_);
        bool found = false;
        for (int64_t first = span.First; first < span.End && !(found && !span.Filter);
             first += kBlock) {
          const int64_t n = std::min(kBlock, span.End - first);
          reader.Read(first, n, s.records, s.ticks, s.value, s.status);
          for (int64_t i = 0; i < n; ++i) {
            if (s.status[static_cast<std::size_t>(i)] != SampleStatus::Ok) continue;
            if (span.Filter && !range_.Contains(s.ticks[static_cast<std::size_t>(i)])) continue;
            take(i);
            found = true;
            if (!span.Filter) break;
          }
        }
        if (span.Filter || !found) continue;
        // Backwards from the span's end to its last ok sample.
        for (int64_t end = span.End; end > span.First;) {
          const int64_t n = std::min(kBlock, end - span.First);
          reader.Read(end - n, n, s.records, s.ticks, s.value, s.status);
          int64_t i = n - 1;
          while (i >= 0 && s.status[static_cast<std::size_t>(i)] != SampleStatus::Ok) --i;
          if (i >= 0) {
            take(i);
            break;
          }
          end -= n;
        }
      }
    }
    if (earliest > latest) return;  // no ok sample to bound an open side
  }
  const int64_t from = openFrom ? earliest : range_.From;
  const int64_t last = openTo ? latest : range_.To - 1;
  firstBucket_ = FloorDiv(Wide{from} - kTicks1601To1970, interval_);
  const int64_t lastBucket = FloorDiv(Wide{last} - kTicks1601To1970, interval_);
  rows_ = lastBucket >= firstBucket_ ? lastBucket - firstBucket_ + 1 : 0;
}

// Samples whose times never fall, all in the window: each bucket's run is
// taken into a copy of its cell, which the compiler keeps in registers, and
// written back once.
void AlignedTable::AddInOrder(const int64_t* ticks, const double* value, const SampleStatus* status,
                              int64_t count, int64_t first, int64_t windowBucket,
                              AlignedCell* column, std::size_t width) const {
  for (int64_t k = 0; k < count;) {
    if (status[k] != SampleStatus::Ok) {
      ++k;
      continue;
    }
    const int64_t row = FloorDiv(Wide{ticks[k]} - kTicks1601To1970, interval_) - windowBucket;
    const int64_t rowTo = RowTicks(first + row + 1);
    const bool lastRow = rowTo == std::numeric_limits<int64_t>::max();
    AlignedCell& target = column[static_cast<std::size_t>(row) * width];
    AlignedCell cell = target;
    for (; k < count && (ticks[k] < rowTo || lastRow); ++k) {
      if (status[k] == SampleStatus::Ok) cell.Add(ticks[k], value[k]);
    }
    target = cell;
  }
}

void AlignedTable::Aggregate(int64_t first, int64_t n, std::vector<AlignedCell>& cells) const {
  const std::size_t width = inputs_.size();
  cells.assign(static_cast<std::size_t>(n) * width, AlignedCell{});
  if (n <= 0) return;
  TickRange window{std::max(range_.From, RowTicks(first)), RowTicks(first + n)};
  if (Wide{kTicks1601To1970} + (Wide{firstBucket_} + first + n) * interval_ >
      std::numeric_limits<int64_t>::max()) {
    window.To = range_.To;  // the last bucket reaches the end of 64 bits
  } else {
    window.To = std::min(window.To, range_.To);
  }
  const int64_t windowBucket = firstBucket_ + first;
  // The inputs fill cells of their own: each thread takes a run of them.
  const std::size_t threads =
      std::min<std::size_t>(width, static_cast<std::size_t>(std::max(1, AvailableCores())));
  if (threads <= 1) {
    for (std::size_t i = 0; i < width; ++i) AggregateInput(i, first, window, windowBucket, cells);
    return;
  }
  std::vector<std::exception_ptr> failures(threads);
  std::vector<std::thread> workers;
  workers.reserve(threads);
  for (std::size_t t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      try {
        for (std::size_t i = t * width / threads; i < (t + 1) * width / threads; ++i) {
          AggregateInput(i, first, window, windowBucket, cells);
        }
      } catch (...) {
        failures[t] = std::current_exception();
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

void AlignedTable::AggregateInput(std::size_t i, int64_t first, const TickRange& window,
                                  int64_t windowBucket, std::vector<AlignedCell>& cells) const {
  const std::size_t width = inputs_.size();
  Scratch s;
  for (const DataFile& f : inputs_[i].files) {
    DataFileReader reader(f.path, *f.decoder, f.count, f.inOrder);
    const RecordSpan span = reader.Span(window);
    for (int64_t at = span.First; at < span.End; at += kBlock) {
      const int64_t count = std::min(kBlock, span.End - at);
      reader.Read(at, count, s.records, s.ticks, s.value, s.status);
      if (!span.Filter) {
        AddInOrder(s.ticks.data(), s.value.data(), s.status.data(), count, first, windowBucket,
                   &cells[i], width);
        continue;
      }
      // The bucket of the last sample and its bounds: samples in time
      // order mostly fall into it, so the division is taken rarely.
      int64_t rowFrom = 0, rowTo = 0;
      AlignedCell* cell = nullptr;
      for (std::size_t k = 0; k < static_cast<std::size_t>(count); ++k) {
        if (s.status[k] != SampleStatus::Ok) continue;
        const int64_t t = s.ticks[k];
        if (!window.Contains(t)) continue;
        if (t < rowFrom || t >= rowTo || !cell) {
          const int64_t row = FloorDiv(Wide{t} - kTicks1601To1970, interval_) - windowBucket;
          rowFrom = RowTicks(first + row);
          rowTo = RowTicks(first + row + 1);
          cell = &cells[static_cast<std::size_t>(row) * width + i];
        }
        cell->Add(t, s.value[k]);
      }
    }
  }
}

std::vector<std::string> AlignedInputNames(const std::vector<std::string>& inputs) {
  std::vector<std::string> names;
  names.reserve(inputs.size());
  for (const std::string& path : inputs) names.push_back(StripExtension(FileNameOf(path)));
  std::vector<std::string> out = names;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (std::count(names.begin(), names.end(), names[i]) > 1) out[i] = inputs[i];
  }
  return out;
}
