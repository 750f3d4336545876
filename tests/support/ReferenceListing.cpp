#include "ReferenceListing.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "DateTimeTools.h"
#include "RecordKind.h"
#include "SampleText.h"
#include "StringTools.h"
#include "TrendError.h"

namespace testsupport {
namespace {

// The size of the records the file is read in: any history type but events
// reads periodic records.
int32_t RecordSize(const clsDataHeader& h) {
  const bool event = h.HistoryType == kEventHistory;
  return RecordSizeOf(RecordKindOf(h.Version, event ? kEventHistory : kPeriodicHistory));
}

// Whether the block of the file's record size holds samples first..last.
bool Holds(const clsDataFile& data, int32_t first, int32_t last) {
  auto holds = [&](const auto& block) {
    return block && block->Contains(first) && block->Contains(last);
  };
  switch (RecordSize(*data.header())) {
    case 2:
      return holds(data.Samples2());
    case 8:
      return holds(data.Samples8());
    case 12:
      return holds(data.Events12());
    case 16:
      return holds(data.Events16());
    default:
      return false;
  }
}

// Every `from` in s replaced by `to`, left to right; s untouched when it holds none.
void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
  std::size_t p = s.find(from);
  if (p == std::string::npos) return;
  if (to.size() <= from.size()) {
    // In place: what is written never passes what is still to be read.
    char* const text = s.data();
    std::size_t write = p;
    std::size_t read = p;
    for (; p != std::string::npos; p = s.find(from, read)) {
      std::memmove(text + write, text + read, p - read);  // the text between
      write += p - read;
      std::memcpy(text + write, to.data(), to.size());
      write += to.size();
      read = p + from.size();
    }
    const std::size_t rest = s.size() - read;
    std::memmove(text + write, text + read, rest);
    s.resize(write + rest);
    return;
  }
  std::string out;
  out.reserve(s.size());
  std::size_t at = 0;
  for (; p != std::string::npos; p = s.find(from, at)) {
    out.append(s, at, p - at);
    out.append(to);
    at = p + from.size();
  }
  out.append(s, at, std::string::npos);
  s.swap(out);
}

// Half to even, as the format's rounding; 6 outside 32 bits.
int32_t Round32(double x) {
  const double r = std::nearbyint(x);
  if (!(r >= std::numeric_limits<int32_t>::min() && r <= std::numeric_limits<int32_t>::max())) {
    RaiseError(kErrOverflow);
  }
  return static_cast<int32_t>(r);
}

// An event number as the reader writes it: a decimal integer.
double EventNumber(const std::string& text) {
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) RaiseError(kErrInvalidCall);
  return static_cast<double>(value);
}

// The time text of a sample, FormatTimeText's, appended to its line.
void AppendSampleTime(std::string& line, int64_t ticks) {
  AppendTimeText(line, TimeValue::FromTicks(ticks), -1, -1);
}

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool ReferenceLineIsValid(std::string_view line) {
  for (std::size_t p = line.find('<'); p != std::string_view::npos; p = line.find('<', p + 1)) {
    for (const std::string_view mark : {kMarkNA, kMarkGated, kMarkUninitialized}) {
      if (line.size() - p < mark.size()) continue;
      std::size_t i = 0;
      while (i < mark.size() && UpperAscii(line[p + i]) == UpperAscii(mark[i])) ++i;
      if (i == mark.size()) return false;
    }
  }
  return true;
}

namespace {

// ReferenceCsv in place: every replacement shortens the line or keeps its length.
void MakeCsv(std::string& line) {
  ReplaceAll(line, "\t", ",");
  ReplaceAll(line, " [", ",");
  ReplaceAll(line, "]", "");
  ReplaceAll(line, "<", ",");
  ReplaceAll(line, ">", "");
}

}  // namespace

std::string ReferenceCsv(std::string line) {
  MakeCsv(line);
  return line;
}

void AppendReferenceRawTime(std::string& out, int64_t ticks) {
  const bool negative = ticks < 0;
  const uint64_t magnitude =
      negative ? 0 - static_cast<uint64_t>(ticks) : static_cast<uint64_t>(ticks);
  char digits[24];
  if (negative) out += '-';
  out.append(digits, std::to_chars(digits, digits + sizeof digits, magnitude / 10000).ptr);
  // The remainder as four digits (10000 + r, its leading 1 dropped), without
  // the trailing zeros.
  std::to_chars(digits, digits + sizeof digits, magnitude % 10000 + 10000);
  std::size_t rest = 4;
  while (rest > 0 && digits[rest] == '0') --rest;
  if (rest > 0) {
    out += '.';
    out.append(digits + 1, rest);
  }
}

std::string ReferenceRawTime(int64_t ticks) {
  std::string text;
  AppendReferenceRawTime(text, ticks);
  return text;
}

void AppendReferenceTime(std::string& out, bool events, int64_t ticks) {
  if (!events) {
    AppendSampleTime(out, ticks);
    return;
  }
  AppendReferenceRawTime(out, ticks);
  out += " [";
  AppendSampleTime(out, ticks);
  out += ']';
}

namespace {

// What follows the time in a sample line: a tab and the value's text.
void AppendReferenceValue(std::string& out, const clsDataHeader& h, std::string_view units,
                          int32_t limit, const SampleValueT& value, int32_t n) {
  out += '\t';
  AppendSampleText(out, value, h.Version, h.EngZero, h.EngFull, units, n, limit);
}

}  // namespace

void AppendReferenceLine(std::string& out, const clsDataHeader& h, std::string_view units,
                         bool events, int32_t limit, int64_t ticks, const SampleValueT& value,
                         int32_t n) {
  AppendReferenceTime(out, events, ticks);
  AppendReferenceValue(out, h, units, limit, value, n);
}

int32_t ReferenceSampleCount(const clsDataFile& data) {
  const clsDataHeader& h = *data.header();
  const int32_t size = RecordSize(h);
  if (size == 0 || h.FileSize < h.HeaderSize) return 0;
  return static_cast<int32_t>(
      std::nearbyint((static_cast<double>(h.FileSize) - h.HeaderSize) / size));
}

bool ReferenceCanList(const clsDataFile& data, int32_t first, int32_t last) {
  // A layout without samples: the engine stops at its count.
  if (RecordSize(*data.header()) == 0) return false;
  return first > last || Holds(data, first, last);
}

ReferenceSamples ReferenceSampleLines(const clsDataFile& data, int32_t first, int32_t last,
                                      ReferenceKept kept) {
  ReferenceSamples out;
  out.first = first;
  const clsDataHeader& h = *data.header();
  if (!ReferenceCanList(data, first, last)) {
    out.loaded = false;
    return out;
  }
  try {
    const int32_t millis = Round32(h.SamplePeriod * 1000);  // made before any sample is looked at
    int32_t limit = h.FilePointer;
    const auto lines = static_cast<std::size_t>(std::max<int64_t>(0, int64_t{last} - first + 1));
    // A sample line is some 30 to 80 characters.
    if (kept.text) out.lines.Reserve(lines, lines * 64);
    if (kept.text && kept.valid) out.valid.reserve(lines);
    if (kept.inputs) {
      out.ticks.reserve(lines);
      out.values.reserve(lines);
    }
    out.events = h.HistoryType == kEventHistory;
    const std::string units = SampleUnitsText(h.sEngUnits);
    std::string line;  // each line made here, then kept in the list's text
    for (int64_t next = first; next <= last; ++next) {
      const auto n = static_cast<int32_t>(next);
      if (n == first) {
        if (h.HistoryType != kPeriodicHistory && h.HistoryType != kEventHistory) {
          out.stopped = true;
          return out;
        }
        if (h.HistoryType == kEventHistory) {
          limit = Round32(EventNumber(h.EndEvNo) - EventNumber(h.StartEvNo));
        }
        out.limit = limit;
      }
      line.clear();
      int64_t ticks = 0;
      if (h.HistoryType == kPeriodicHistory) {
        if (__builtin_mul_overflow(next - 1, int64_t{millis} * 10000, &ticks) ||
            __builtin_add_overflow(ticks, h.StartTime.Int64(), &ticks)) {
          RaiseError(kErrOverflow);
        }
      } else {
        ticks = data.SampleTime(n);
      }
      AppendReferenceTime(line, out.events, ticks);
      const SampleValueT value = data.SampleValue(n);
      if (kept.text) {
        AppendReferenceValue(line, h, units, limit, value, n);
        if (kept.valid) out.valid.push_back(ReferenceLineIsValid(line));
        out.lines.AddItem(line);
      }
      if (kept.inputs) {
        out.ticks.push_back(ticks);
        out.values.push_back(value);
      }
      ++out.count;
    }
  } catch (const TrendError& e) {
    out.error = e.Number();
  }
  return out;
}

void VisitReferenceForm(const ReferenceSamples& samples, bool hide, bool csv,
                        const std::function<bool(std::string_view)>& visit) {
  std::string line;
  std::size_t shown = 0;
  for (std::size_t i = 0; i < samples.lines.Count(); ++i) {
    const std::string_view sample = samples.lines.Line(i);
    if (hide && !samples.valid[i]) continue;
    if (csv) {
      line.assign(sample);
      MakeCsv(line);
    } else {
      char number[24];
      line.assign(number, std::to_chars(number, number + sizeof number,
                                        samples.first + static_cast<int64_t>(i))
                              .ptr);
      line += ". ";
      line += sample;
    }
    ++shown;
    if (!visit(line)) return;
  }
  // The list shows one line when no sample line is left.
  if (!csv && shown == 0 && samples.loaded && !samples.stopped && samples.error == 0) {
    visit("No valid samples to display");
  }
}

ReferenceListing ReferenceForm(const ReferenceSamples& samples, bool hide, bool csv) {
  ReferenceListing out;
  out.error = samples.error;
  out.stopped = samples.stopped;
  out.loaded = samples.loaded;
  out.lines.reserve(samples.lines.Count() + 1);
  VisitReferenceForm(samples, hide, csv, [&](std::string_view line) {
    out.lines.emplace_back(line);
    return true;
  });
  return out;
}

ReferenceListing ReferenceLines(const clsDataFile& data, int32_t first, int32_t last, bool hide,
                                bool csv) {
  return ReferenceForm(ReferenceSampleLines(data, first, last), hide, csv);
}

}  // namespace testsupport
