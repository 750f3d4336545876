#include "SampleLines.h"

#include <cstring>
#include <limits>

#include "SampleDecoder.h"
#include "TrendError.h"
#include "clsDataHeader.h"

namespace {

// How many samples ahead the value text entry is fetched.
constexpr int32_t kPrefetchAhead = 16;

constexpr std::string_view kCsvUninitializedSuffix = " ,Uninitialized data";

// A record read from wherever it lies in memory.
template <class T>
T Load(const std::byte* records, int32_t i) {
  T record;
  std::memcpy(&record, records + static_cast<std::ptrdiff_t>(i) * sizeof(T), sizeof(T));
  return record;
}

bool FitsInt16(int32_t v) {
  return v >= std::numeric_limits<int16_t>::min() && v <= std::numeric_limits<int16_t>::max();
}

// Copies a value text; a short cached one in one fixed-size move.
[[gnu::always_inline]] inline char* CopyValue(char* p, std::string_view value, bool cached) {
  if (cached && value.size() <= kTextPad) {
    std::memcpy(p, value.data(), kTextPad);
  } else {
    std::memcpy(p, value.data(), value.size());
  }
  return p + value.size();
}

}  // namespace

LineFacts LineFactsOf(const clsDataHeader& header, bool withLimit) {
  LineFacts f;
  f.kind = RecordKindOf(header);
  f.periodMillis = PeriodMillisOf(header);
  f.startTicks = header.StartTime.Int64();
  f.texts = {header.Version, header.EngZero, header.EngFull, SampleUnitsText(header.sEngUnits)};
  f.limit = withLimit ? SampleLimitOf(header) : header.FilePointer;
  return f;
}

// The loops, one per record kind, shared by both line modes. The time and the
// value text of each sample; a mark can only stand in the value text (the
// time texts hold no "<"), so the value text alone decides the filter.
template <class Lines>
struct LineLoops {
  template <bool kEvent>
  [[gnu::always_inline]] static void Emit(Lines& l, int32_t n, int64_t ticks,
                                          std::string_view value, ValueForm form, bool valid,
                                          bool hide) {
    const bool uninitialized = n > l.state_.facts.limit;
    if (hide && (uninitialized || !valid)) {
      l.state_.times.Check(ticks);
      return;
    }
    l.template Line<kEvent>(n, ticks, value, form, uninitialized);
  }

  // A value text made for this sample alone.
  template <bool kEvent, class Value>
  static void EmitMade(Lines& l, int32_t n, int64_t ticks, Value v, bool hide) {
    const ValueTextFacts& t = l.state_.facts.texts;
    l.state_.made.clear();
    AppendSampleValueText(l.state_.made, SampleValueT(v), t.version, t.engZero, t.engFull, t.units);
    // An 8-byte value's number text holds none of the replaced characters.
    const bool plain =
        IsWideLayout(t.version) && !l.state_.made.empty() && l.state_.made.front() != '<';
    Emit<kEvent>(l, n, ticks, l.state_.made, plain ? ValueForm::Plain : ValueForm::Line,
                 IsValidSampleText(l.state_.made), hide);
  }

  static void Periodic2(Lines& l, const std::byte* r, int32_t first, int32_t count, bool hide) {
    const LineFacts& f = l.state_.facts;
    for (int32_t i = 0; i < count; ++i) {
      const int32_t n = first + i;
      const int64_t ticks = PeriodicTicks(f.startTicks, n, f.periodMillis);
      if (i + kPrefetchAhead < count) l.state_.texts.Prefetch(Load<int16_t>(r, i + kPrefetchAhead));
      const CachedText t = l.state_.texts.Get(Load<int16_t>(r, i));
      Emit<false>(l, n, ticks, t.text, ValueForm::Cached, t.valid, hide);
    }
  }

  static void Periodic8(Lines& l, const std::byte* r, int32_t first, int32_t count, bool hide) {
    const LineFacts& f = l.state_.facts;
    for (int32_t i = 0; i < count; ++i) {
      const int32_t n = first + i;
      EmitMade<false>(l, n, PeriodicTicks(f.startTicks, n, f.periodMillis), Load<double>(r, i),
                      hide);
    }
  }

  // The 32-bit values of 12-byte events mostly fit 16 bits and share the
  // cached texts of 2-byte values.
  static void Event12(Lines& l, const std::byte* r, int32_t first, int32_t count, bool hide) {
    for (int32_t i = 0; i < count; ++i) {
      if (i + kPrefetchAhead < count) {
        const int32_t ahead = Load<EventSample12>(r, i + kPrefetchAhead).Value;
        if (FitsInt16(ahead)) l.state_.texts.Prefetch(static_cast<int16_t>(ahead));
      }
      const EventSample12 record = Load<EventSample12>(r, i);
      const int64_t ticks = EventTicks(record);
      if (FitsInt16(record.Value)) {
        const CachedText t = l.state_.texts.Get(static_cast<int16_t>(record.Value));
        Emit<true>(l, first + i, ticks, t.text, ValueForm::Cached, t.valid, hide);
      } else {
        EmitMade<true>(l, first + i, ticks, record.Value, hide);
      }
    }
  }

  static void Event16(Lines& l, const std::byte* r, int32_t first, int32_t count, bool hide) {
    for (int32_t i = 0; i < count; ++i) {
      const EventSample16 record = Load<EventSample16>(r, i);
      EmitMade<true>(l, first + i, record.Ticks, record.Value, hide);
    }
  }

  static void Write(Lines& l, const std::byte* r, int32_t first, int32_t count, bool hide) {
    switch (l.state_.facts.kind) {
      case RecordKind::Periodic2:
        return Periodic2(l, r, first, count, hide);
      case RecordKind::Periodic8:
        return Periodic8(l, r, first, count, hide);
      case RecordKind::Event12:
        return Event12(l, r, first, count, hide);
      case RecordKind::Event16:
        return Event16(l, r, first, count, hide);
      case RecordKind::None:
        break;
    }
    if (count > 0) RaiseError(kErrInvalidCall);  // no records to list
  }
};

ListLines::ListLines(const LineFacts& facts, SampleList& list) : sink_(list), state_(facts) {}

void ListLines::Write(const std::byte* records, int32_t first, int32_t count, bool hideInvalid) {
  // The run's lines are in the list when the call returns, and those before a
  // failure when it raises.
  try {
    LineLoops<ListLines>::Write(*this, records, first, count, hideInvalid);
  } catch (...) {
    try {
      sink_.Flush();
    } catch (...) {
      // The first failure is the one reported.
    }
    throw;
  }
  sink_.Flush();
}

template <bool kEvent>
void ListLines::Line(int32_t n, int64_t ticks, std::string_view value, ValueForm form,
                     bool uninitialized) {
  char* p = sink_.Begin(n, kLineRoom + value.size());
  if constexpr (kEvent) {
    p = WriteRawTimeText(p, ticks);
    *p++ = ' ';
    *p++ = '[';
    p = state_.times.Write(p, ticks);
    *p++ = ']';
  } else {
    p = state_.times.Write(p, ticks);
  }
  *p++ = '\t';
  p = CopyValue(p, value, form == ValueForm::Cached);
  if (uninitialized) {
    std::memcpy(p, kUninitializedSuffix.data(), kUninitializedSuffix.size());
    p += kUninitializedSuffix.size();
  }
  sink_.End(p);
}

CsvLines::CsvLines(const LineFacts& facts, CsvLineSink& sink) : sink_(sink), state_(facts) {}

void CsvLines::Write(const std::byte* records, int32_t first, int32_t count, bool hideInvalid) {
  LineLoops<CsvLines>::Write(*this, records, first, count, hideInvalid);
}

template <bool kEvent>
void CsvLines::Line(int32_t, int64_t ticks, std::string_view value, ValueForm form,
                    bool uninitialized) {
  char* p = sink_.Begin(kLineRoom + value.size());
  if constexpr (kEvent) {
    p = WriteRawTimeText(p, ticks);
    *p++ = ',';
  }
  p = state_.times.Write(p, ticks);
  *p++ = ',';
  if (form == ValueForm::Line) {
    p = WriteCsvText(p, value);
  } else {
    p = CopyValue(p, value, form == ValueForm::Cached);
  }
  if (uninitialized) {
    std::memcpy(p, kCsvUninitializedSuffix.data(), kCsvUninitializedSuffix.size());
    p += kCsvUninitializedSuffix.size();
  }
  sink_.End(p);
}
