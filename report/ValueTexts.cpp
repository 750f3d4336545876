#include "ValueTexts.h"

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

void CsvValueTexts::Free::operator()(void* p) const { std::free(p); }

CsvValueTexts::CsvValueTexts(ValueTextFacts facts) : facts_(std::move(facts)) {
  // The store of this thread, unless a call already running on it holds it.
  thread_local Store shared;
  store_ = shared.inUse ? &own_ : &shared;
  store_->inUse = true;
  if (!store_->entries) {
    // Zeroed by the system page by page as entries are first touched.
    store_->storage.reset(std::calloc(kEntries + 1, sizeof(Entry)));
    if (!store_->storage) {
      store_->inUse = false;
      throw std::bad_alloc();
    }
    const auto at =
        (reinterpret_cast<std::uintptr_t>(store_->storage.get()) + 63) & ~std::uintptr_t{63};
    // The entries start on a cache line of the block calloc gave.
    store_->entries = reinterpret_cast<Entry*>(at);  // NOLINT(performance-no-int-to-ptr)
  }
  if (++store_->generation == 0) {
    std::memset(static_cast<void*>(store_->entries), 0, kEntries * sizeof(Entry));
    store_->generation = 1;
  }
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
    e.at = static_cast<uint32_t>(texts_.size());
    texts_.append(csv_);
    texts_.append(kTextPad, '\0');
  }
  e.generation = generation_;
}
