#include "SampleLines.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "DoubleText.h"
#include "DoubleTextInline.h"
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
  template <bool kEvent, class WriteValue>
  [[gnu::always_inline]] static void Emit(Lines& l, int32_t n, int64_t ticks, bool valid, bool hide,
                                          std::size_t valueRoom, const WriteValue& writeValue) {
    const bool uninitialized = n > l.state_.facts.limit;
    if (hide && (uninitialized || !valid)) {
      l.state_.times.Check(ticks);
      return;
    }
    l.template Line<kEvent>(n, ticks, valueRoom, writeValue, uninitialized);
  }

  // A cached value text, already in the mode's form.
  template <bool kEvent>
  [[gnu::always_inline]] static void EmitCached(Lines& l, int32_t n, int64_t ticks, CachedText t,
                                                bool hide) {
    Emit<kEvent>(l, n, ticks, t.valid, hide, t.text.size(),
                 [&](char* p) { return CopyValue(p, t.text, true); });
  }

  // An 8-byte value (of a wide layout), written straight into its line: the
  // NA / GATED mark, or the number text.
  template <bool kEvent>
  [[gnu::always_inline]] static void EmitWide(Lines& l, int32_t n, int64_t ticks, double x,
                                              bool hide) {
    const SampleStatus status = StoredStatus(x);
    const bool valid = status == SampleStatus::Ok;
    Emit<kEvent>(l, n, ticks, valid, hide, kDoubleTextRoom, [&](char* p) {
      if (valid) return WriteDoubleText(p, x);
      return Lines::InForm(p, MarkOf(status));
    });
  }

  static void Periodic2(Lines& l, const std::byte* r, int32_t first, int32_t count, bool hide) {
    const LineFacts& f = l.state_.facts;
    auto& texts = *l.state_.texts;
    for (int32_t i = 0; i < count; ++i) {
      const int32_t n = first + i;
      const int64_t ticks = PeriodicTicks(f.startTicks, n, f.periodMillis);
      if (i + kPrefetchAhead < count) texts.Prefetch(Load<int16_t>(r, i + kPrefetchAhead));
      EmitCached<false>(l, n, ticks, texts.Get(Load<int16_t>(r, i)), hide);
    }
  }

  static void Periodic8(Lines& l, const std::byte* r, int32_t first, int32_t count, bool hide) {
    const LineFacts& f = l.state_.facts;
    for (int32_t i = 0; i < count; ++i) {
      const int32_t n = first + i;
      EmitWide<false>(l, n, PeriodicTicks(f.startTicks, n, f.periodMillis), Load<double>(r, i),
                      hide);
    }
  }

  // The 32-bit values of 12-byte events mostly fit 16 bits and share the
  // cached texts of 2-byte values; the others are made for their sample.
  static void Event12(Lines& l, const std::byte* r, int32_t first, int32_t count, bool hide) {
    const ValueTextFacts& t = l.state_.facts.texts;
    auto& texts = *l.state_.texts;
    std::string& made = l.state_.made;
    for (int32_t i = 0; i < count; ++i) {
      if (i + kPrefetchAhead < count) {
        const int32_t ahead = Load<EventSample12>(r, i + kPrefetchAhead).Value;
        if (FitsInt16(ahead)) texts.Prefetch(static_cast<int16_t>(ahead));
      }
      const EventSample12 record = Load<EventSample12>(r, i);
      const int64_t ticks = EventTicks(record);
      if (FitsInt16(record.Value)) {
        EmitCached<true>(l, first + i, ticks, texts.Get(static_cast<int16_t>(record.Value)), hide);
        continue;
      }
      made.clear();
      AppendSampleValueText(made, SampleValueT(record.Value), t.version, t.engZero, t.engFull,
                            t.units);
      Emit<true>(l, first + i, ticks, IsValidSampleText(made), hide, made.size(),
                 [&](char* p) { return Lines::InForm(p, made); });
    }
  }

  static void Event16(Lines& l, const std::byte* r, int32_t first, int32_t count, bool hide) {
    for (int32_t i = 0; i < count; ++i) {
      const EventSample16 record = Load<EventSample16>(r, i);
      EmitWide<true>(l, first + i, record.Ticks, record.Value, hide);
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

char* ListLines::InForm(char* p, std::string_view text) { return CopyValue(p, text, false); }

template <bool kEvent, class WriteValue>
void ListLines::Line(int32_t n, int64_t ticks, std::size_t valueRoom, const WriteValue& writeValue,
                     bool uninitialized) {
  char* p = sink_.Begin(n, kLineRoom + valueRoom);
  if constexpr (kEvent) {
    p = state_.rawTimes.Write(p, ticks);
    *p++ = ' ';
    *p++ = '[';
    p = state_.times.Write(p, ticks);
    *p++ = ']';
  } else {
    p = state_.times.Write(p, ticks);
  }
  *p++ = '\t';
  p = writeValue(p);
  if (uninitialized) {
    std::memcpy(p, kUninitializedSuffix.data(), kUninitializedSuffix.size());
    p += kUninitializedSuffix.size();
  }
  sink_.End(p);
}

CsvLines::CsvLines(const LineFacts& facts, CsvLineSink& sink) : sink_(sink), state_(facts) {}

void CsvLines::Write(const std::byte* records, int32_t first, int32_t count, bool hideInvalid) {
  switch (state_.facts.kind) {
    case RecordKind::Periodic8:
      return WideLines<false>(records, first, count, hideInvalid);
    case RecordKind::Event16:
      return WideLines<true>(records, first, count, hideInvalid);
    default:
      return LineLoops<CsvLines>::Write(*this, records, first, count, hideInvalid);
  }
}

template <bool kEvent>
void CsvLines::WideLines(const std::byte* records, int32_t first, int32_t count, bool hideInvalid) {
  if (count <= 0) return;
  const LineFacts& f = state_.facts;
  int64_t ticks = 0;
  if constexpr (!kEvent) {
    // The times are linear in the sample number, so with both ends of the
    // run in range every time between is. Otherwise the lines are written
    // one by one up to the sample whose time fails, as always.
    int64_t lastTicks = 0;
    if (!PeriodicTicksFit(f.startTicks, first, f.periodMillis, ticks) ||
        !PeriodicTicksFit(f.startTicks, first + int64_t{count} - 1, f.periodMillis, lastTicks)) {
      return LineLoops<CsvLines>::Write(*this, records, first, count, hideInvalid);
    }
  }
  const uint64_t step = static_cast<uint64_t>(f.periodMillis) * kTicksPerMilli;
  // A period of whole seconds keeps the millisecond part of the times: only
  // the seconds are counted on.
  uint64_t millisPart = 0;
  const bool wholeSeconds = !kEvent && f.periodMillis > 0 && f.periodMillis % 1000 == 0 &&
                            TimeTextWriter::MillisPart(ticks, millisPart);
  const int64_t stepSeconds = f.periodMillis / 1000;
  int64_t second = ticks / kTicksPerSecond;
  constexpr std::size_t kRoom = kLineRoom + kDoubleTextRoom;
  constexpr int32_t kBlockLines = 256;
  double values[kBlockLines];
  DoubleTextSlot texts[kBlockLines];
  uint8_t lengths[kBlockLines];
  const auto valueOf = [records](int32_t i) {
    if constexpr (kEvent) {
      return Load<EventSample16>(records, i).Value;
    } else {
      return Load<double>(records, i);
    }
  };
  for (int32_t done = 0; done < count;) {
    const int32_t block = std::min(count - done, kBlockLines);
    // The texts of the block's values first (a mark's are never used).
    for (int32_t i = 0; i < block; ++i) values[i] = valueOf(done + i);
    WriteDoubleTexts(values, static_cast<std::size_t>(block), texts, lengths);
    char* p = sink_.Begin(kRoom * static_cast<std::size_t>(block));
    // The end of the whole lines: where the block's lines end when a time
    // text raises.
    char* whole = p;
    try {
      for (int32_t i = done; i < done + block; ++i) {
        const int32_t n = first + i;
        const double x = values[i - done];
        if constexpr (kEvent) ticks = Load<EventSample16>(records, i).Ticks;
        const SampleStatus status = StoredStatus(x);
        const bool valid = status == SampleStatus::Ok;
        const bool uninitialized = n > f.limit;
        if (hideInvalid && (uninitialized || !valid)) {
          state_.times.Check(ticks);
        } else {
          if constexpr (kEvent) {
            // Both time texts from one split of the count.
            RawTimeTextWriter::Parts parts{};
            if (char* end = state_.rawTimes.WriteKept(p, ticks, parts)) {
              end[0] = ',';
              p = state_.times.WriteMillis(
                  end + 1, parts.second, TimeTextWriter::RoundedMillis(parts.millis, parts.below));
            } else {
              p = state_.rawTimes.Write(p, ticks);
              *p++ = ',';
              p = state_.times.Write(p, ticks);
            }
          } else {
            p = wholeSeconds ? state_.times.WriteSecond(p, second, millisPart)
                             : state_.times.Write(p, ticks);
          }
          *p++ = ',';
          if (valid) {
            std::memcpy(p, texts[i - done], kDoubleTextRoom);
            p += lengths[i - done];
          } else {
            p = InForm(p, MarkOf(status));
          }
          if (uninitialized) {
            std::memcpy(p, kCsvUninitializedSuffix.data(), kCsvUninitializedSuffix.size());
            p += kCsvUninitializedSuffix.size();
          }
          p[0] = '\r';
          p[1] = '\n';
          p += 2;
          whole = p;
        }
        if constexpr (!kEvent) {
          ticks = static_cast<int64_t>(static_cast<uint64_t>(ticks) + step);
          second += stepSeconds;
        }
      }
    } catch (...) {
      sink_.EndLines(whole);
      throw;
    }
    sink_.EndLines(p);
    done += block;
  }
}

char* CsvLines::InForm(char* p, std::string_view text) { return WriteCsvText(p, text); }

template <bool kEvent, class WriteValue>
void CsvLines::Line(int32_t, int64_t ticks, std::size_t valueRoom, const WriteValue& writeValue,
                    bool uninitialized) {
  char* p = sink_.Begin(kLineRoom + valueRoom);
  if constexpr (kEvent) {
    p = state_.rawTimes.Write(p, ticks);
    *p++ = ',';
  }
  p = state_.times.Write(p, ticks);
  *p++ = ',';
  p = writeValue(p);
  if (uninitialized) {
    std::memcpy(p, kCsvUninitializedSuffix.data(), kCsvUninitializedSuffix.size());
    p += kCsvUninitializedSuffix.size();
  }
  sink_.End(p);
}
