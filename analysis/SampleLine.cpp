#include "SampleLine.h"

#include "DateTimeTools.h"
#include "ListSamples.h"
#include "SampleText.h"
#include "StringTools.h"

std::string SampleListLine(const clsDataHeader& header, RecordKind kind,
                           const EnvelopeSample& sample) {
  std::string line = IntegerText(sample.SampleNo);
  line += ". ";
  if (IsEventKind(kind)) {
    AppendRawTimeText(line, sample.Ticks);
    line += " [";
    AppendTicksTimeText(line, sample.Ticks);
    line += ']';
  } else {
    AppendTicksTimeText(line, sample.Ticks);
  }
  line += '\t';
  // The raw value as double is exact for the stored integers and keeps the
  // bits of an 8-byte value, so it gives back the value the listing shows.
  SampleValueT value = sample.Raw;
  if (kind == RecordKind::Periodic2) value = static_cast<int16_t>(sample.Raw);
  if (kind == RecordKind::Event12) value = static_cast<int32_t>(sample.Raw);
  const auto n = static_cast<int32_t>(sample.SampleNo);
  // The limit only decides the uninitialized mark, which the status already holds.
  const int32_t limit = sample.Status == SampleStatus::Uninitialized ? n - 1 : n;
  line +=
      SampleText(value, header.Version, header.EngZero, header.EngFull, header.sEngUnits, n, limit);
  return line;
}
