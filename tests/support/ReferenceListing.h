#pragma once

// The sample lines of a loaded data file made the plain way, to hold the
// listing engine's fast paths against: each line whole from FormatTimeText and
// SampleText, the filter on the whole line, and the CSV replacements applied
// one after the other over the whole line. Slow on purpose; the tests and the
// data-file fuzz target compare the engine with it.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "LineList.h"
#include "clsDataFile.h"

namespace testsupport {

struct ReferenceListing {
  std::vector<std::string> lines;
  int error = 0;         // the trend error that ended the listing, 0 if none
  bool stopped = false;  // an unknown history type stopped it before its first line
  // False when the samples of the range were not read into the data file
  // (the engine failed before reading them): there is nothing to compare.
  bool loaded = true;
};

// The plain lines ("time\tvalue" and the marks) of samples first..last, one
// per sample from `first` on, up to the error or stop that ends them: the part
// of the reference that costs, made once and then put in each form.
struct ReferenceSamples {
  int32_t first = 1;
  int32_t count = 0;        // the samples from `first` on whose line could be made
  LineList lines;           // end to end in one text (when kept)
  std::vector<bool> valid;  // per line: it carries none of the marks
  // Per line, when asked for: the time and the value it was made from; and
  // what every line was made with: the limit of the initialised samples and
  // whether the times are events' (raw time, then the time in brackets).
  std::vector<int64_t> ticks;
  std::vector<SampleValueT> values;
  int32_t limit = 0;
  bool events = false;
  int error = 0;
  bool stopped = false;
  bool loaded = true;
};
// What ReferenceSampleLines keeps besides the lines.
struct ReferenceKept {
  bool valid = true;    // the marks of each line (the forms that hide invalid samples)
  bool inputs = false;  // the time and value of each line
  // The lines themselves. Without them (and their marks) only each line's
  // time is made, which raises where the line cannot be made, and `count`
  // tells how many could; AppendReferenceLine makes one from its inputs.
  bool text = true;
};
ReferenceSamples ReferenceSampleLines(const clsDataFile& data, int32_t first, int32_t last,
                                      ReferenceKept kept = {});
// The samples as list lines or CSV lines, with or without the invalid ones.
ReferenceListing ReferenceForm(const ReferenceSamples& samples, bool hide, bool csv);
// The lines of ReferenceForm(samples, hide, csv), one call of visit each, in
// order, until visit returns false; each line is made in one buffer, which
// the next line reuses (a comparison needs no store of its own).
void VisitReferenceForm(const ReferenceSamples& samples, bool hide, bool csv,
                        const std::function<bool(std::string_view)>& visit);

// Whether the engine has read samples first..last into `data` (always, for an
// empty range of a known layout): only then is there anything to compare.
bool ReferenceCanList(const clsDataFile& data, int32_t first, int32_t last);

// Samples first..last of `data`, whose blocks the engine has just read, as
// list lines ("n. time\tvalue") or CSV lines. The list form ends as the
// engine's list does: one "No valid samples to display" line when no sample
// line is left. Numbered trend errors end the listing with the lines made
// before them, as they end the engine's.
ReferenceListing ReferenceLines(const clsDataFile& data, int32_t first, int32_t last, bool hide,
                                bool csv);

// False when the line holds one of the marks that make a sample invalid, in
// any case of its letters, anywhere in it (in the units' text too): the plain
// search of the reference's own, where the engine asks the program's.
bool ReferenceLineIsValid(std::string_view line);

// The CSV form of a sample line, one replacement after the other.
std::string ReferenceCsv(std::string line);

// The raw time text of an event sample: milliseconds, then the remainder as
// four digits with the trailing zeros dropped.
std::string ReferenceRawTime(int64_t ticks);
// The same text appended to out.
void AppendReferenceRawTime(std::string& out, int64_t ticks);

// The time of a sample line appended to out: its time text, for an event the
// raw time and then the time text in brackets. Raises 6 for a time outside
// the calendar, as the time text does.
void AppendReferenceTime(std::string& out, bool events, int64_t ticks);
// A whole sample line ("time\tvalue" and the marks) of sample n of a file of
// header h, made from its time and stored value, the limit of the initialised
// samples and whether the times are events'; units as SampleUnitsText gives
// them.
void AppendReferenceLine(std::string& out, const clsDataHeader& h, std::string_view units,
                         bool events, int32_t limit, int64_t ticks, const SampleValueT& value,
                         int32_t n);

// The number of sample records the data file holds, as the plain division of
// what follows the header, rounded half to even; 0 for an unknown layout.
int32_t ReferenceSampleCount(const clsDataFile& data);

}  // namespace testsupport
