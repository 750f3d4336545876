#include "ListSamples.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "DateTimeTools.h"
#include "MessageBoxes.h"
#include "ProgressWindow.h"
#include "SampleDecoder.h"
#include "SampleText.h"
#include "StringTools.h"
#include "TrendError.h"

namespace {

constexpr int32_t kProgressStep = 1000;
// Export lines are gathered and handed to the CSV file in pieces of about this
// size: larger than the file's own buffer, so that they go out without a copy.
constexpr std::size_t kChunkSize = 1 << 20;

// Room for one time text; the longest is "mm/dd/yyyy hh:nn:ss.1000 GMT" or,
// before 1601, one with a signed millisecond part.
constexpr std::size_t kTimeTextRoom = 48;
// The cached value texts are followed by this many spare bytes, so that a
// short text can be copied in one fixed-size move.
constexpr std::size_t kTextPad = 32;

// How many samples ahead the value cache entry is fetched.
constexpr int64_t kPrefetchAhead = 16;

constexpr std::string_view kNoValidSamples = "No valid samples to display";
constexpr std::string_view kCsvUninitializedSuffix = " ,Uninitialized data";

// "00" to "99", for writing two digits with one move.
constexpr auto kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

void AppendTwoDigits(char* p, int64_t v) {
  p[0] = static_cast<char>('0' + v / 10);
  p[1] = static_cast<char>('0' + v % 10);
}

// FormatTimeText(FromTicks(t), -1, -1) for the many times of one call. The text
// of a tick count t >= 0 is the date and time of its whole second followed by
// its rounded millisecond part (which can be 1000; the second then stays), so
// the date text is asked of DateTimeTools once per day and the time of day is
// written here. Tick counts before 1601 go to DateTimeTools whole.
class TimeTextCache {
 public:
  // Writes the text at p (room for kTimeTextRoom characters); returns its end.
  [[gnu::always_inline]] char* Write(char* p, int64_t t) {
    if (t < 0) return WriteWhole(p, t);
    const int64_t second = t / kTicksPerSecond;
    if (second != second_) {
      // A later second within the same minute only changes the seconds digits.
      const int64_t ss = seconds_ + (second - second_);
      if (second > second_ && second_ >= 0 && ss < 60) {
        seconds_ = static_cast<int32_t>(ss);
        second_ = second;
      } else {
        SetSecond(second);
      }
    }
    const auto rest = static_cast<uint32_t>(t - second * kTicksPerSecond);
    uint32_t millis = rest / kTicksPerMilli;
    const uint32_t below = rest - millis * kTicksPerMilli;
    // Half to even, without a branch: the sub-millisecond part is random.
    millis += static_cast<uint32_t>(below > kTicksPerMilli / 2) |
              (static_cast<uint32_t>(below == kTicksPerMilli / 2) & millis);

    // The text up to the minutes is written rarely, so reading it here does
    // not wait on a store just made; the seconds come from the pair table.
    std::memcpy(p, text_, 17);
    std::memcpy(p + 17, kDigitPairs.data() + 2 * seconds_, 2);
    p[19] = '.';
    p += 20;
    if (millis == 1000) {
      std::memcpy(p, "1000 GMT", 8);
      return p + 8;
    }
    p[0] = static_cast<char>('0' + millis / 100);
    std::memcpy(p + 1, kDigitPairs.data() + 2 * (millis % 100), 2);
    std::memcpy(p + 3, " GMT", 4);
    return p + 7;
  }

  // Tick counts before 1601, written by DateTimeTools whole.
  [[gnu::noinline]] char* WriteWhole(char* p, int64_t t) {
    scratch_.clear();
    AppendTicksTimeText(scratch_, t);
    if (scratch_.size() > kTimeTextRoom) RaiseError(kErrOverflow);
    std::memcpy(p, scratch_.data(), scratch_.size());
    return p + scratch_.size();
  }

  // Raises what Write would raise for t, without writing a text.
  void Check(int64_t t) {
    if (t < 0 || t >= kTicksCalendarEnd) {
      std::string scratch;
      AppendTicksTimeText(scratch, t);
    }
  }

 private:
  [[gnu::noinline]] void SetSecond(int64_t second) {
    const int64_t day = second / kSecondsPerDay;
    if (day != day_) {
      std::string dayText;
      AppendTicksTimeText(dayText, day * kTicksPerDay);  // raises beyond 9999-12-31
      if (dayText.size() < 11) RaiseError(kErrInvalidCall);
      std::memcpy(text_, dayText.data(), 11);  // "mm/dd/yyyy "
      day_ = day;
    }
    const int64_t ofDay = second % kSecondsPerDay;
    AppendTwoDigits(text_ + 11, ofDay / 3600);
    text_[13] = kTimeSeparator;
    AppendTwoDigits(text_ + 14, ofDay / 60 % 60);
    text_[16] = kTimeSeparator;
    seconds_ = static_cast<int32_t>(ofDay % 60);
    second_ = second;
  }

  int64_t day_ = -1;
  int64_t second_ = -1;  // no text yet
  int32_t seconds_ = 0;  // the seconds of second_ within its minute
  char text_[17] = {};   // "mm/dd/yyyy hh:nn:"
  std::string scratch_;
};

// The value texts of one call's 2-byte samples, made once per distinct value.
// For the export an entry fills one cache line and holds its CSV text itself,
// so that an exported sample reads one line of memory for its value; a list
// page, which needs no CSV text, keeps small entries that touch fewer pages.
class TwoByteTexts {
 public:
  struct Text {
    // csv: export only; each followed by kTextPad readable bytes.
    std::string_view list, csv;
    bool valid;
  };

  // withCsv: the CSV form is made as well (export mode).
  TwoByteTexts(int32_t version, double engZero, double engFull, std::string units, bool withCsv)
      : version_(version),
        engZero_(engZero),
        engFull_(engFull),
        units_(std::move(units)),
        withCsv_(withCsv) {
    if (withCsv_) {
      // Zeroed by the system page by page as entries are first touched.
      storage_.reset(std::calloc(kEntries + 1, sizeof(CsvEntry)));
      if (!storage_) throw std::bad_alloc();
      const auto at = (reinterpret_cast<std::uintptr_t>(storage_.get()) + 63) & ~std::uintptr_t{63};
      csvEntries_ = reinterpret_cast<CsvEntry*>(at);
    } else {
      // The store of this thread, unless a list call already running on it
      // (one entered again from the progress display) holds it.
      thread_local ListStore shared;
      store_ = shared.inUse ? &own_ : &shared;
      store_->inUse = true;
      if (store_->entries.size() != kEntries || ++store_->generation == 0) {
        store_->entries.assign(kEntries, ListEntry{});
        store_->generation = 1;
      }
      store_->texts.clear();
    }
  }
  ~TwoByteTexts() {
    if (store_) store_->inUse = false;
  }
  TwoByteTexts(const TwoByteTexts&) = delete;
  TwoByteTexts& operator=(const TwoByteTexts&) = delete;

  // Asks the processor to fetch the entry of a value needed soon: trends that
  // sweep their range touch a new entry almost every sample.
  void Prefetch(int16_t raw) const {
    if (withCsv_) {
      __builtin_prefetch(&csvEntries_[static_cast<uint16_t>(raw)]);
    } else {
      __builtin_prefetch(&store_->entries[static_cast<uint16_t>(raw)]);
    }
  }

  Text Get(int16_t raw) {
    const auto index = static_cast<uint16_t>(raw);
    if (withCsv_) {
      CsvEntry& e = csvEntries_[index];
      if (!e.made) MakeCsv(e, raw);
      return {{}, {e.csvInline ? e.csv : texts_.data() + e.csvAt, e.csvLength}, e.valid};
    }
    ListEntry& e = store_->entries[index];
    if (e.generation != store_->generation) MakeList(e, raw);
    return {{store_->texts.data() + e.listAt, e.listLength}, {}, e.valid};
  }

 private:
  static constexpr std::size_t kEntries = 65536;
  static constexpr std::size_t kInlineCsv = 48;
  struct alignas(64) CsvEntry {
    uint32_t csvAt;  // in texts_, when not inline
    uint16_t csvLength;
    bool made, valid, csvInline;
    char csv[kInlineCsv];  // zero beyond the text
  };
  static_assert(sizeof(CsvEntry) == 64 && kInlineCsv >= kTextPad);
  struct ListEntry {
    uint32_t listAt;
    uint16_t listLength;
    uint8_t generation;  // made in the call of this generation
    bool valid;
  };
  // The list-mode entries and texts, kept from one call to the next so that a
  // page neither allocates nor zeroes them anew: an entry counts only when it
  // was made under the current generation, and all are cleared when the
  // generation number wraps.
  struct ListStore {
    std::vector<ListEntry> entries;
    std::string texts;  // end to end, the last followed by kTextPad spare bytes
    uint8_t generation = 0;
    bool inUse = false;
  };
  struct Free {
    void operator()(void* p) const { std::free(p); }
  };

  // The list text of raw into text_; whether it carries a mark.
  bool MakeText(int16_t raw) {
    text_.clear();
    AppendSampleValueText(text_, SampleValueT(raw), version_, engZero_, engFull_, units_);
    return IsValidSampleText(text_);
  }
  void MakeList(ListEntry& e, int16_t raw) {
    e.valid = MakeText(raw);
    std::string& texts = store_->texts;
    if (!texts.empty()) texts.resize(texts.size() - kTextPad);
    e.listAt = static_cast<uint32_t>(texts.size());
    e.listLength = static_cast<uint16_t>(text_.size());
    texts.append(text_);
    texts.append(kTextPad, '\0');
    e.generation = store_->generation;
  }
  void MakeCsv(CsvEntry& e, int16_t raw) {
    e.valid = MakeText(raw);
    csv_.clear();
    AppendCsvLineText(csv_, text_);
    e.csvLength = static_cast<uint16_t>(csv_.size());
    e.csvInline = csv_.size() <= kInlineCsv;
    if (e.csvInline) {
      std::memcpy(e.csv, csv_.data(), csv_.size());
    } else {
      e.csvAt = static_cast<uint32_t>(texts_.size());
      texts_.append(csv_);
      texts_.append(kTextPad, '\0');
    }
    e.made = true;
  }

  int32_t version_;
  double engZero_, engFull_;
  std::string units_;
  bool withCsv_;
  std::unique_ptr<void, Free> storage_;
  CsvEntry* csvEntries_ = nullptr;
  ListStore* store_ = nullptr;  // list mode
  ListStore own_;
  std::string texts_;  // export mode
  std::string text_, csv_;
};

// Where the lines go: the list (with their numbers) or the CSV file. CSV
// lines are written straight into a large piece that goes to the file whole.
class LineOutput {
 public:
  LineOutput(SampleList* list, TextFile* csv) : list_(list), csv_(csv) {
    if (csv_) chunk_.resize(kChunkSize);
  }
  // Hands what is gathered to the CSV file, also when a failure ends the call,
  // so that the lines output before it stay output.
  ~LineOutput() {
    try {
      Flush();
    } catch (...) {
      // The failure that ends the call is reported; a second one adds nothing.
    }
  }
  LineOutput(const LineOutput&) = delete;
  LineOutput& operator=(const LineOutput&) = delete;

  bool Csv() const { return csv_ != nullptr; }
  int64_t Count() const { return count_; }

  // Room for a CSV line of up to `size` characters, its CR LF included.
  char* Room(std::size_t size) {
    if (used_ + size > chunk_.size()) {
      Flush();
      if (size > chunk_.size()) chunk_.resize(size);
    }
    return chunk_.data() + used_;
  }
  void EndCsvLine(char* end) {
    end[0] = '\r';
    end[1] = '\n';
    used_ = static_cast<std::size_t>(end + 2 - chunk_.data());
    ++count_;
  }

  // Room for a list line of up to `size` characters, headed by its number.
  char* BeginListLine(int32_t n, std::size_t size) {
    if (line_.size() < size + 16) line_.resize(size + 16);
    char* p = std::to_chars(line_.data(), line_.data() + 16, n).ptr;
    *p++ = '.';
    *p++ = ' ';
    return p;
  }
  void EndListLine(const char* end) {
    ++count_;
    list_->AddItem(std::string_view(line_.data(), static_cast<std::size_t>(end - line_.data())));
  }

  void Flush() {
    if (csv_ && used_ > 0) {
      const std::size_t size = used_;
      used_ = 0;
      csv_->Write(std::string_view(chunk_.data(), size));
    }
  }

 private:
  SampleList* list_;
  TextFile* csv_;
  std::string chunk_;
  std::size_t used_ = 0;
  std::string line_;
  int64_t count_ = 0;
};

// Makes the list visible again however the call ends.
class ListVisibleAtEnd {
 public:
  explicit ListVisibleAtEnd(SampleList* list) : list_(list) {}
  ~ListVisibleAtEnd() {
    if (list_) list_->SetVisible(true);
  }
  ListVisibleAtEnd(const ListVisibleAtEnd&) = delete;
  ListVisibleAtEnd& operator=(const ListVisibleAtEnd&) = delete;

 private:
  SampleList* list_;
};

struct Page {
  int32_t first;
  int32_t last;  // below first: nothing to read
};

}  // namespace

namespace {

// The characters that the CSV replacements touch.
constexpr auto kCsvSpecial = [] {
  std::array<bool, 256> special{};
  for (unsigned char c : {'\t', ' ', ']', '<', '>'}) special[c] = true;
  return special;
}();

// The CSV form of text written at p (at most text.size() characters).
char* WriteCsvText(char* p, std::string_view line) {
  // One pass gives the same text as the five replacements in turn: a tab, "<"
  // or ">" can neither form nor break a " [", and the later removals come after
  // every " [" has been replaced.
  const std::size_t size = line.size();
  for (std::size_t i = 0; i < size; ++i) {
    const char c = line[i];
    if (!kCsvSpecial[static_cast<unsigned char>(c)]) {
      *p++ = c;
      continue;
    }
    switch (c) {
      case '\t':
      case '<':
        *p++ = ',';
        break;
      case ' ':
        if (i + 1 < size && line[i + 1] == '[') {
          *p++ = ',';
          ++i;
        } else {
          *p++ = ' ';
        }
        break;
      default:  // "]" and ">" are removed
        break;
    }
  }
  return p;
}

// v (below 10,000) as exactly four digits.
void WriteFourDigits(char* p, uint32_t v) {
  std::memcpy(p, kDigitPairs.data() + 2 * (v / 100), 2);
  std::memcpy(p + 2, kDigitPairs.data() + 2 * (v % 100), 2);
}

// Writes the raw time text at p (at most 22 characters). The millisecond count
// of a time after 1604 has nine digits or more: its last eight are written in
// pairs from 32-bit parts, the rest by to_chars.
char* WriteRawTimeText(char* p, int64_t ticks) {
  const uint64_t magnitude =
      ticks < 0 ? 0 - static_cast<uint64_t>(ticks) : static_cast<uint64_t>(ticks);
  if (ticks < 0) *p++ = '-';
  const uint64_t millis = magnitude / kTicksPerMilli;
  constexpr uint64_t kLowPart = 100'000'000;
  if (millis < kLowPart) {
    p = std::to_chars(p, p + 20, static_cast<uint32_t>(millis)).ptr;
  } else {
    p = std::to_chars(p, p + 20, millis / kLowPart).ptr;
    const auto low = static_cast<uint32_t>(millis % kLowPart);
    WriteFourDigits(p, low / 10000);
    WriteFourDigits(p + 4, low % 10000);
    p += 8;
  }
  const auto rest = static_cast<uint32_t>(magnitude - millis * kTicksPerMilli);
  if (rest != 0) {
    *p = '.';
    WriteFourDigits(p + 1, rest);
    // Trailing zeros dropped: the remainder is not 0, so one digit at least stays.
    const std::size_t length = rest % 1000 == 0 ? 2 : rest % 100 == 0 ? 3 : rest % 10 == 0 ? 4 : 5;
    p += length;
  }
  return p;
}

constexpr std::size_t kRawTimeRoom = 24;

}  // namespace

void AppendCsvLineText(std::string& out, std::string_view line) {
  const std::size_t at = out.size();
  out.resize(at + line.size());
  char* end = WriteCsvText(out.data() + at, line);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

void AppendRawTimeText(std::string& out, int64_t ticks) {
  char buf[kRawTimeRoom];
  out.append(buf, static_cast<std::size_t>(WriteRawTimeText(buf, ticks) - buf));
}

int32_t SampleCountOf(int64_t FileSize, int64_t HeaderSize, int32_t SampleSize) {
  // A sample size of 0 (an unknown version, already shown by the reader) has
  // no count.
  if (SampleSize <= 0) RaiseError(kErrOverflow);
  const int32_t count =
      RoundToInt32((static_cast<double>(FileSize) - static_cast<double>(HeaderSize)) / SampleSize);
  // A file shorter than its header holds no samples.
  return count < 0 ? 0 : count;
}

int32_t ProgressPercent(int32_t n, int32_t First, int32_t Last, int32_t FileCount,
                        int32_t FileIndex) {
  double p = 0;
  if (Last != First) {
    p = (static_cast<double>(n) - First) / (static_cast<double>(Last) - First) * 100.0;
  }
  if (FileCount > 0) {
    p = (p / 100.0 / FileCount + (static_cast<double>(FileIndex) - 1) / FileCount) * 100.0;
  }
  return RoundToInt32(p);
}

ListResult ListSamples(const std::shared_ptr<clsDataFile>& Data, SampleList* List,
                       int32_t& StartSampleNo, BinaryFile& FileNo, TextFile* OutFileNo,
                       int32_t FileCount, int32_t FileIndex, bool HideInvalid) {
  ListVisibleAtEnd listGuard(List);
  const std::shared_ptr<clsDataFile> data = Data;
  if (!data) RaiseError(kErrInvalidCall);
  const clsDataHeader& header = *data->header();
  if (!List && !OutFileNo) RaiseError(kErrBadFileNameOrNumber);

  const int32_t count = SampleCountOf(header.FileSize, header.HeaderSize, data->SampleSize());

  ProgressWindow& progress = StatusBar();
  if (!progress.Visible()) progress.Show();

  Page page{};
  int32_t ignored = 0;
  if (!List) {
    StartSampleNo = 1;
    page = {1, count};
    progress.SetText(
        0, "Exporting data file " + IntegerText(FileIndex) + "/" + IntegerText(FileCount));
    const double share = FileCount != 0 ? (static_cast<double>(FileIndex) - 1) / FileCount : 0.0;
    progress.Update(RoundToInt32(share * 100.0), ignored);
  } else {
    progress.SetText(0, "");
    progress.Update(0, ignored);
    if (StartSampleNo == -1) {
      StartSampleNo = count >= 1 ? count - (count - 1) % kPageSize : 1;
      page = {StartSampleNo, count};
    } else {
      if (StartSampleNo < 1) RaiseError(kErrInvalidCall);
      const int64_t end = static_cast<int64_t>(StartSampleNo) + (kPageSize - 1);
      page = {StartSampleNo, static_cast<int32_t>(end < count ? end : count)};
    }
    List->SetVisible(false);
    List->Clear();
  }

  SampleBlockResult block;
  if (page.last >= page.first) block = data->GetSamples(FileNo, page.first, page.last);

  const int32_t periodMillis = PeriodMillisOf(header);
  const int64_t startTicks = header.StartTime.Int64();
  const int32_t filePointer = header.FilePointer;

  progress.SetText(1, "Formatting Samples");

  const int32_t version = header.Version;
  const int32_t historyType = header.HistoryType;
  const double engZero = header.EngZero;
  const double engFull = header.EngFull;
  const std::string units = SampleUnitsText(header.sEngUnits);

  // 16-byte event records are read here directly: their value and tick count
  // are the record's own fields.
  // The blocks are held for the whole call: a list call entered again from the
  // list or the progress display reads new blocks into the same data file.
  const std::shared_ptr<const SampleBlock<EventSample16>> held16 = data->Events16();
  const std::shared_ptr<const SampleBlock<EventSample12>> held12 = data->Events12();
  const RecordKind kind = RecordKindOf(header);
  const SampleBlock<EventSample16>* block16 = kind == RecordKind::Event16 ? held16.get() : nullptr;
  if (kind == RecordKind::Event16 && page.last >= page.first && !block16) {
    RaiseError(kErrSubscript);
  }
  // So are 12-byte event records: the value, and the tick count made from the
  // seconds since 1970 and the milliseconds.
  const bool narrowEvents = kind == RecordKind::Event12;
  const SampleBlock<EventSample12>* block12 = narrowEvents ? held12.get() : nullptr;
  if (narrowEvents && page.last >= page.first && !block12) RaiseError(kErrSubscript);
  // The output file serves export mode only; a list selects list mode.
  TextFile* const csvOut = List ? nullptr : OutFileNo;
  const SampleBlock<int16_t>* block2 = nullptr;
  const SampleBlock<double>* block8 = nullptr;
  if (auto* p = std::get_if<std::shared_ptr<const SampleBlock<int16_t>>>(&block)) block2 = p->get();
  if (auto* p = std::get_if<std::shared_ptr<const SampleBlock<double>>>(&block)) block8 = p->get();
  // 2-byte values repeat: their texts are made once per value. The 32-bit
  // values of 12-byte events mostly lie in the same range and share the cache.
  const bool wide = IsWideLayout(version);
  std::unique_ptr<TwoByteTexts> twoByte;
  if ((block2 && historyType == kPeriodicHistory) || narrowEvents) {
    twoByte = std::make_unique<TwoByteTexts>(version, engZero, engFull, units, csvOut != nullptr);
  }

  LineOutput output(List, csvOut);
  TimeTextCache times;
  std::string valueText;  // per-sample value text when there is no cache
  int32_t limit = filePointer;
  int64_t nextProgress =
      (static_cast<int64_t>(page.first) + kProgressStep - 1) / kProgressStep * kProgressStep;

  for (int64_t next = page.first; next <= page.last; ++next) {
    const auto n = static_cast<int32_t>(next);
    if (next == nextProgress) {
      nextProgress += kProgressStep;
      int32_t cancel = 0;
      progress.Update(ProgressPercent(n, page.first, page.last, FileCount, FileIndex), cancel);
      if (cancel == 2) {
        output.Flush();
        progress.Hide();
        return {2, ListEnding::Cancelled};
      }
    }
    if (n == page.first) {
      if (historyType != kPeriodicHistory && historyType != kEventHistory) {
        MsgBox("Unknown history type:" + IntegerText(historyType));
        return {0, ListEnding::Stopped};
      }
      if (historyType == kEventHistory) {
        limit = SampleLimitOf(header);
      }
    }

    // The time and the value text. A mark can only stand in the value text
    // (the time texts hold no "<"), so the value text alone decides the filter.
    const bool periodic = historyType == kPeriodicHistory;
    int64_t ticks = 0;
    if (periodic) {
      ticks = PeriodicTicks(startTicks, n, periodMillis);
    } else if (!block16 && !block12) {
      ticks = data->SampleTime(n);
    }
    std::string_view list, csv;  // the value text in its two forms
    bool valid = false;
    bool padded = false;  // list and csv are followed by kTextPad spare bytes
    bool cached = false;
    TwoByteTexts::Text text;
    SampleValueT value;
    if (periodic && block2) {
      if (next + kPrefetchAhead <= page.last) {
        twoByte->Prefetch(block2->Data()[next + kPrefetchAhead - block2->First()]);
      }
      text = twoByte->Get(block2->At(n));
      cached = true;
    } else if (periodic) {
      if (!block8) RaiseError(kErrSubscript);  // no block was read for this record size
      value = block8->At(n);
    } else if (block16) {
      const EventSample16& record = block16->At(n);
      value = record.Value;
      ticks = record.Ticks;
    } else if (block12) {
      if (twoByte && next + kPrefetchAhead <= page.last) {
        const int32_t ahead = block12->Data()[next + kPrefetchAhead - block12->First()].Value;
        if (ahead >= std::numeric_limits<int16_t>::min() &&
            ahead <= std::numeric_limits<int16_t>::max()) {
          twoByte->Prefetch(static_cast<int16_t>(ahead));
        }
      }
      const EventSample12& record = block12->At(n);
      ticks = EventTicks(record);
      if (twoByte && record.Value >= std::numeric_limits<int16_t>::min() &&
          record.Value <= std::numeric_limits<int16_t>::max()) {
        text = twoByte->Get(static_cast<int16_t>(record.Value));
        cached = true;
      } else {
        value = record.Value;
      }
    } else {
      value = data->SampleValue(n);
    }
    if (cached) {
      list = text.list;
      csv = text.csv;
      valid = text.valid;
      padded = true;
    } else {
      valueText.clear();
      AppendSampleValueText(valueText, value, version, engZero, engFull, units);
      list = csv = valueText;
      valid = IsValidSampleText(valueText);
    }
    const bool uninitialized = n > limit;
    if (HideInvalid && (uninitialized || !valid)) {
      times.Check(ticks);
      continue;
    }

    if (output.Csv()) {
      char* p = output.Room(kRawTimeRoom + kTimeTextRoom + csv.size() + kTextPad +
                            kCsvUninitializedSuffix.size() + 4);
      if (!periodic) {
        p = WriteRawTimeText(p, ticks);
        *p++ = ',';
      }
      p = times.Write(p, ticks);
      *p++ = ',';
      if (padded) {
        if (csv.size() <= kTextPad) {
          std::memcpy(p, csv.data(), kTextPad);
        } else {
          std::memcpy(p, csv.data(), csv.size());
        }
        p += csv.size();
      } else if (wide && !csv.empty() && csv.front() != '<') {
        // An 8-byte value's number text holds none of the replaced characters.
        std::memcpy(p, csv.data(), csv.size());
        p += csv.size();
      } else {
        p = WriteCsvText(p, csv);
      }
      if (uninitialized) {
        std::memcpy(p, kCsvUninitializedSuffix.data(), kCsvUninitializedSuffix.size());
        p += kCsvUninitializedSuffix.size();
      }
      output.EndCsvLine(p);
    } else {
      char* p = output.BeginListLine(n, kRawTimeRoom + kTimeTextRoom + list.size() + kTextPad +
                                            kUninitializedSuffix.size() + 8);
      if (!periodic) {
        p = WriteRawTimeText(p, ticks);
        *p++ = ' ';
        *p++ = '[';
        p = times.Write(p, ticks);
        *p++ = ']';
      } else {
        p = times.Write(p, ticks);
      }
      *p++ = '\t';
      if (padded && list.size() <= kTextPad) {
        std::memcpy(p, list.data(), kTextPad);
      } else {
        std::memcpy(p, list.data(), list.size());
      }
      p += list.size();
      if (uninitialized) {
        std::memcpy(p, kUninitializedSuffix.data(), kUninitializedSuffix.size());
        p += kUninitializedSuffix.size();
      }
      output.EndListLine(p);
    }
  }

  if (List && output.Count() == 0) List->AddItem(kNoValidSamples);
  output.Flush();
  return {count, ListEnding::Completed};
}
