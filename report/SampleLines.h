#pragma once

// The listing engine's inner part: the sample lines of a run of consecutive
// samples whose records are in memory, written into a list or as CSV lines.
// One short loop per record kind; the kind is chosen once per run. Page
// bounds, progress and Cancel belong to the caller (ListSamples for a list
// page, the export pieces for the export).
//
// A list line:  "n. " time TAB value, events "n. " raw-time " [" time "]" TAB
//               value, then " <Uninitialized data>" above the limit;
// a CSV line:   the list line's text without its number, in its CSV form, and
//               " ,Uninitialized data" above the limit, then CR LF.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "CsvText.h"
#include "LineSinks.h"
#include "RecordKind.h"
#include "SampleText.h"
#include "TimeTextWriter.h"
#include "ValueTexts.h"

class clsDataHeader;

// What the lines of a data file are made from.
struct LineFacts {
  RecordKind kind = RecordKind::None;
  ValueTextFacts texts;
  int64_t startTicks = 0;
  int32_t periodMillis = 0;
  int32_t limit = 0;  // samples numbered above it are uninitialized
};
// The facts of a loaded header. Raises as the listing does: 6 for a period out
// of range; with withLimit, 5 or 6 for event numbers that are not numbers or
// out of range (the listing takes the limit only at its first sample, so it
// passes false and sets limit with SampleLimitOf then).
LineFacts LineFactsOf(const clsDataHeader& header, bool withLimit = true);

// The room a line takes beyond its value text, piece by piece: the raw time,
// the time text, the separators (" [", "]" and TAB in a list; ",", "," and CR
// LF in CSV), the uninitialized mark, and the spare bytes a fixed-size copy of
// a short cached value text writes beyond it. A list line's number has room
// of its own in the list sink.
inline constexpr std::size_t kLineRoom =
    kRawTimeRoom + TimeTextWriter::kRoom + 4 + kUninitializedSuffix.size() + kTextPad;

// What a writer of lines keeps from run to run: the facts, the value texts
// made so far, the time text writers and room for a value text made for one
// sample. Only the 16-bit values of 2-byte records and 12-byte events have
// cached value texts; the 8-byte values are written as they come, so their
// lines make no table of texts.
template <class Texts>
struct LineState {
  explicit LineState(const LineFacts& f) : facts(f) {
    if (f.kind == RecordKind::Periodic2 || f.kind == RecordKind::Event12) texts.emplace(f.texts);
  }
  LineFacts facts;
  std::optional<Texts> texts;
  TimeTextWriter times;
  RawTimeTextWriter rawTimes;
  std::string made;
};

// List lines of samples into a list, numbered.
class ListLines {
 public:
  ListLines(const LineFacts& facts, SampleList& list);
  // The lines of samples first .. first + count - 1 (first >= 1), whose records
  // of facts.kind lie end to end at records; with hideInvalid only the lines
  // without a mark. A failure raises with the lines before it output.
  void Write(const std::byte* records, int32_t first, int32_t count, bool hideInvalid);
  int64_t Count() const { return sink_.Count(); }

 private:
  template <class Lines>
  friend struct LineLoops;
  // A line whose value text `writeValue` writes (at most valueRoom characters).
  template <bool kEvent, class WriteValue>
  void Line(int32_t n, int64_t ticks, std::size_t valueRoom, const WriteValue& writeValue,
            bool uninitialized);
  // A text in the list form, as this mode writes it.
  static char* InForm(char* p, std::string_view text);

  ListLineSink sink_;
  LineState<ListValueTexts> state_;
};

// CSV lines of samples into a CSV sink.
class CsvLines {
 public:
  CsvLines(const LineFacts& facts, CsvLineSink& sink);
  // As ListLines::Write, as CSV lines.
  void Write(const std::byte* records, int32_t first, int32_t count, bool hideInvalid);

 private:
  template <class Lines>
  friend struct LineLoops;
  template <bool kEvent, class WriteValue>
  void Line(int32_t n, int64_t ticks, std::size_t valueRoom, const WriteValue& writeValue,
            bool uninitialized);
  static char* InForm(char* p, std::string_view text);
  // The lines of 8-byte values, periodic or events: room is made for a block
  // of lines at a time and each line written straight on, with the periodic
  // times counted on from sample to sample.
  template <bool kEvent>
  void WideLines(const std::byte* records, int32_t first, int32_t count, bool hideInvalid);

  CsvLineSink& sink_;
  LineState<CsvValueTexts> state_;
};
