#pragma once

// The sample records of a trend data file, and which of them a file holds:
// one home for these facts of the format, used by the reader, the listing
// engine, the sample decoder, the export and the test and fuzz helpers.

#include <cstdint>

#include "DateTimeTools.h"
#include "SampleValues.h"
#include "Versions.h"

class clsDataHeader;

#pragma pack(push, 1)
struct EventSample12 {
  int32_t Value;
  int32_t Seconds;  // whole seconds since 1970-01-01 00:00
  int32_t Millis;   // milliseconds to add to Seconds
};
struct EventSample16 {
  double Value;
  int64_t Ticks;  // 100 ns units since 1601-01-01 00:00
};
#pragma pack(pop)
static_assert(sizeof(EventSample12) == 12 && sizeof(EventSample16) == 16);

// HistoryType of a data header: samples at a fixed period, or timed events.
inline constexpr int32_t kPeriodicHistory = 0;
inline constexpr int32_t kEventHistory = 4;

// The record a data file holds: a 16-bit value, a 64-bit float, a 12-byte
// event (32-bit value, seconds since 1970 and milliseconds) or a 16-byte
// event (64-bit float and ticks); None for an unknown version or history type.
enum class RecordKind : uint8_t { None, Periodic2, Periodic8, Event12, Event16 };

constexpr RecordKind RecordKindOf(int32_t Version, int32_t HistoryType) {
  const VersionFacts* facts = VersionFactsOf(Version);
  if (facts == nullptr) return RecordKind::None;
  const bool wide = facts->wide;
  if (HistoryType == kPeriodicHistory) return wide ? RecordKind::Periodic8 : RecordKind::Periodic2;
  if (HistoryType == kEventHistory) return wide ? RecordKind::Event16 : RecordKind::Event12;
  return RecordKind::None;
}
RecordKind RecordKindOf(const clsDataHeader& header);

// Bytes per record: 2, 8, 12, 16; 0 for None.
constexpr int32_t RecordSizeOf(RecordKind kind) {
  switch (kind) {
    case RecordKind::Periodic2:
      return 2;
    case RecordKind::Periodic8:
      return 8;
    case RecordKind::Event12:
      return 12;
    case RecordKind::Event16:
      return 16;
    case RecordKind::None:
      break;
  }
  return 0;
}
constexpr bool IsEventKind(RecordKind kind) {
  return kind == RecordKind::Event12 || kind == RecordKind::Event16;
}

// Ticks of a 12-byte event record: its seconds since 1970 and milliseconds.
constexpr int64_t EventTicks(const EventSample12& record) {
  return SecondsToTicks(record.Seconds, record.Millis);
}
