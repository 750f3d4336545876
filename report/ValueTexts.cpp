#include "ValueTexts.h"

#include <sys/mman.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "CsvText.h"
#include "SampleText.h"

namespace {

constexpr std::size_t kEntries = 65536;

// The list text of raw into text; whether it carries no mark.
bool MakeText(std::string& text, int16_t raw, const ValueTextFacts& f) {
  text.clear();
  AppendSampleValueText(text, SampleValueT(raw), f.version, f.engZero, f.engFull, f.units);
  return IsValidSampleText(text);
}

// Whether the texts made of a and b are the same: the scaling compared bit for
// bit, so that neither a NaN nor a signed zero passes for another value.
bool SameFacts(const ValueTextFacts& a, const ValueTextFacts& b) {
  return a.version == b.version &&
         std::bit_cast<uint64_t>(a.engZero) == std::bit_cast<uint64_t>(b.engZero) &&
         std::bit_cast<uint64_t>(a.engFull) == std::bit_cast<uint64_t>(b.engFull) &&
         a.units == b.units;
}

}  // namespace

ListValueTexts::ListValueTexts(ValueTextFacts facts) : facts_(std::move(facts)) {
  // The store of this thread, unless a list call already running on it (one
  // entered again from the progress display) holds it.
  thread_local Store shared;
  store_ = shared.inUse ? &own_ : &shared;
  store_->inUse = true;
  const bool made = store_->entries.size() == kEntries;
  if (made && SameFacts(store_->facts, facts_)) return;
  if (!made || ++store_->generation == 0) {
    store_->entries.assign(kEntries, Entry{});
    store_->generation = 1;
  }
  store_->texts.clear();
  store_->facts = facts_;
}

ListValueTexts::~ListValueTexts() { store_->inUse = false; }

void ListValueTexts::Make(Entry& e, int16_t raw) {
  e.valid = MakeText(text_, raw, facts_);
  std::string& texts = store_->texts;
  if (!texts.empty()) texts.resize(texts.size() - kTextPad);
  e.at = static_cast<uint32_t>(texts.size());
  e.length = static_cast<uint16_t>(text_.size());
  texts.append(text_);
  texts.append(kTextPad, '\0');
  e.generation = store_->generation;
}

void CsvValueTexts::Free::operator()(void* p) const { ::munmap(p, kEntries * sizeof(Entry)); }

CsvValueTexts::CsvValueTexts(ValueTextFacts facts) : facts_(std::move(facts)) {
  // The store of this thread, unless a call already running on it holds it.
  thread_local Store shared;
  store_ = shared.inUse ? &own_ : &shared;
  store_->inUse = true;
  if (!store_->entries) {
    // Pages of their own (so the entries start on a cache line), each made
    // writable at once. Left to the first touch, an entry's page would first
    // be read (is the entry made?), which maps the system's shared page of
    // zeros, and the write that follows would replace that mapping: every
    // other processor running a thread of the process is then interrupted to
    // forget the old one, for each of the 1,024 pages, which in an export
    // team cost more than the lines themselves.
    const std::size_t bytes = kEntries * sizeof(Entry);
    void* block =
        ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {
      store_->inUse = false;
      throw std::bad_alloc();
    }
    store_->storage.reset(block);
    if (::madvise(block, bytes, MADV_POPULATE_WRITE) != 0) std::memset(block, 0, bytes);
    store_->entries = static_cast<Entry*>(block);
  } else if (store_->generation != 0 && SameFacts(store_->facts, facts_)) {
    entries_ = store_->entries;
    generation_ = store_->generation;
    return;
  }
  if (++store_->generation == 0) {
    std::memset(static_cast<void*>(store_->entries), 0, kEntries * sizeof(Entry));
    store_->generation = 1;
  }
  store_->texts.clear();
  store_->facts = facts_;
  entries_ = store_->entries;
  generation_ = store_->generation;
}

CsvValueTexts::~CsvValueTexts() { store_->inUse = false; }

void CsvValueTexts::Make(Entry& e, int16_t raw) {
  e.valid = MakeText(text_, raw, facts_);
  csv_.clear();
  AppendCsvLineText(csv_, text_);
  e.length = static_cast<uint16_t>(csv_.size());
  e.isInline = csv_.size() <= kInline;
  if (e.isInline) {
    std::memset(e.text, 0, kInline);  // an entry of an earlier call may hold a longer text
    std::memcpy(e.text, csv_.data(), csv_.size());
  } else {
    std::string& texts = store_->texts;
    e.at = static_cast<uint32_t>(texts.size());
    texts.append(csv_);
    texts.append(kTextPad, '\0');
  }
  e.generation = generation_;
}
