#pragma once

// The value texts of one listing call's 16-bit values (2-byte samples, and
// 12-byte events whose 32-bit value fits 16 bits), each made once per
// distinct value: a trend's values repeat, and making a text costs far more
// than finding it again. Two forms, one type each: the list text for a page,
// the CSV text for an export.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Every cached text is followed by this many readable spare bytes, so that a
// short text can be copied in one fixed-size move.
inline constexpr std::size_t kTextPad = 32;

struct CachedText {
  std::string_view text;  // followed by kTextPad readable bytes
  bool valid;             // the text carries none of the marks
};

// The scaling and units of the value texts (units as SampleUnitsText gives).
struct ValueTextFacts {
  int32_t version;
  double engZero, engFull;
  std::string units;
};

// List texts. An entry is a few bytes, so a page touches little memory; the
// entries and texts are kept per thread from call to call, so that a page
// neither allocates nor zeroes them anew, and a page of a data file whose
// scaling and units are those of the call before (the next page, the one
// before) finds the texts that call made.
class ListValueTexts {
 public:
  explicit ListValueTexts(ValueTextFacts facts);
  ~ListValueTexts();
  ListValueTexts(const ListValueTexts&) = delete;
  ListValueTexts& operator=(const ListValueTexts&) = delete;

  // Asks the processor to fetch the entry of a value needed soon: trends that
  // sweep their range touch a new entry almost every sample.
  void Prefetch(int16_t raw) const { __builtin_prefetch(&store_->entries[Index(raw)]); }
  CachedText Get(int16_t raw) {
    Entry& e = store_->entries[Index(raw)];
    if (e.generation != store_->generation) Make(e, raw);
    return {{store_->texts.data() + e.at, e.length}, e.valid};
  }

 private:
  struct Entry {
    uint32_t at;  // in texts
    uint16_t length;
    uint8_t generation;  // made in the call of this generation
    bool valid;
  };
  // An entry counts only when it was made under the current generation; all
  // are cleared when the generation number wraps.
  struct Store {
    std::vector<Entry> entries;
    std::string texts;       // end to end, the last followed by kTextPad spare bytes
    ValueTextFacts facts{};  // what the texts of the current generation are made of
    uint8_t generation = 0;
    bool inUse = false;
  };
  static std::size_t Index(int16_t raw) { return static_cast<uint16_t>(raw); }
  void Make(Entry& e, int16_t raw);

  ValueTextFacts facts_;
  Store* store_;
  Store own_;  // when a call entered again from the list holds the thread's store
  std::string text_;
};

// CSV texts. An entry fills one cache line and holds its text itself, so that
// an exported sample reads one line of memory for its value. The 4 MiB of
// entries are kept per thread from call to call, as the list texts' are, so
// that exporting a data file neither allocates nor releases them; a data file
// whose scaling and units are those of the one before (the next data file of
// a trend, on a thread of the same export team) finds the texts made for it.
class CsvValueTexts {
 public:
  explicit CsvValueTexts(ValueTextFacts facts);
  ~CsvValueTexts();
  CsvValueTexts(const CsvValueTexts&) = delete;
  CsvValueTexts& operator=(const CsvValueTexts&) = delete;

  void Prefetch(int16_t raw) const { __builtin_prefetch(&entries_[static_cast<uint16_t>(raw)]); }
  CachedText Get(int16_t raw) {
    Entry& e = entries_[static_cast<uint16_t>(raw)];
    if (e.generation != generation_) Make(e, raw);
    return {{e.isInline ? e.text : store_->texts.data() + e.at, e.length}, e.valid};
  }

 private:
  static constexpr std::size_t kInline = 48;
  struct alignas(64) Entry {
    uint32_t at;          // in texts_, when not inline
    uint32_t generation;  // made in the call of this generation
    uint16_t length;
    bool valid, isInline;
    char text[kInline];  // zero beyond the text
  };
  static_assert(sizeof(Entry) == 64 && kInline >= kTextPad);
  struct Free {
    void operator()(void* p) const;
  };
  // An entry counts only when it was made under the current generation; all
  // are cleared when the generation number wraps.
  struct Store {
    std::unique_ptr<void, Free> storage;
    Entry* entries = nullptr;
    std::string texts;       // the texts too long for their entry
    ValueTextFacts facts{};  // what the texts of the current generation are made of
    uint32_t generation = 0;
    bool inUse = false;
  };
  void Make(Entry& e, int16_t raw);

  ValueTextFacts facts_;
  Store* store_;
  Store own_;  // when a call entered again holds the thread's store
  // The store's entries and generation, held here for the loop.
  Entry* entries_;
  uint32_t generation_;
  std::string text_, csv_;
};
