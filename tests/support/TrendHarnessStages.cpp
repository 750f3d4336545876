#include "TrendHarnessStages.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "BinaryFile.h"
#include "BucketIndex.h"
#include "BucketStats.h"
#include "DateTimeTools.h"
#include "ExportTidyCsv.h"
#include "MessageRecorder.h"
#include "RangeStats.h"
#include "RecordRange.h"
#include "ReferenceListing.h"
#include "SampleColumns.h"
#include "SampleDecoder.h"
#include "SampleSearch.h"
#include "SampleText.h"
#include "TextFile.h"
#include "TrendEnvelope.h"
#include "TrendFileOpening.h"

namespace trendfuzz {

using trendwriter::FileHoldsBytes;
using trendwriter::ReadFileBytes;
using trendwriter::RewriteFileBytes;

namespace {

using Int128 = BucketInt128;

// Every sample of a data file as the decoder gives it.
struct Decoded {
  std::vector<int64_t> ticks;
  std::vector<double> raw;
  std::vector<double> value;
  std::vector<SampleStatus> status;
  int64_t Count() const { return static_cast<int64_t>(ticks.size()); }
};

// The reference listing compares its lines over at most this many samples at
// each end of the file: the text of a line costs a microsecond or more, and the
// decoder's pieces and tables change nowhere in between.
constexpr int64_t kReferenceEnds = 64;

bool SameDouble(double a, double b) { return std::isnan(a) ? std::isnan(b) : a == b; }

std::string Sample(int64_t n) { return "sample " + std::to_string(n); }

// "what [from, to)", for a violation about a range.
std::string RangeText(const char* what, const TickRange& range) {
  return std::string(what) + " [" + std::to_string(range.From) + ", " + std::to_string(range.To) +
         ")";
}

// The number of the error a stage has just raised, for its violation.
std::string Raised(const RunResult& result) {
  return " (" +
         (result.errors.empty() ? std::string("no number") : std::to_string(result.errors.back())) +
         ")";
}

void DecodeAll(const SampleDecoder& decoder, BinaryFile& file, int64_t count, Decoded& d) {
  const auto n = static_cast<std::size_t>(count);
  d.ticks.resize(n);
  d.raw.resize(n);
  d.value.resize(n);
  d.status.resize(n);
  if (count == 0) return;
  std::vector<std::byte> records(n * static_cast<std::size_t>(decoder.RecordSize()));
  file.ReadAt(decoder.RecordPosition(1), records.data(), records.size());
  decoder.Decode(records.data(), 1, count, d.ticks.data(), d.raw.data(), d.value.data(),
                 d.status.data());
}

// The stored value of decoded sample n, as the listing's line takes it.
SampleValueT DecodedValue(const SampleDecoder& decoder, const Decoded& d, int64_t n) {
  const double raw = d.raw[static_cast<std::size_t>(n - 1)];
  switch (decoder.Kind()) {
    case RecordKind::Periodic2:
      return static_cast<int16_t>(raw);
    case RecordKind::Event12:
      return static_cast<int32_t>(raw);
    default:
      return raw;
  }
}

// The line the listing shows for decoded sample n, made the plain way.
std::string DecodedLine(const clsDataHeader& h, const SampleDecoder& decoder, const Decoded& d,
                        int64_t n) {
  std::string line;
  testsupport::AppendReferenceLine(
      line, h, SampleUnitsText(h.sEngUnits), IsEventKind(decoder.Kind()),
      static_cast<int32_t>(decoder.Limit()), d.ticks[static_cast<std::size_t>(n - 1)],
      DecodedValue(decoder, d, n), static_cast<int32_t>(n));
  return line;
}

// Whether two values are the same value of the same type, bit for bit (0 and
// -0, and NaNs, apart).
bool SameStoredValue(const SampleValueT& a, const SampleValueT& b) {
  if (a.index() != b.index()) return false;
  if (const double* x = std::get_if<double>(&a)) {
    return std::memcmp(x, std::get_if<double>(&b), sizeof *x) == 0;
  }
  return a == b;
}

// The decoder against the reference listing: the same lines from the decoded
// numbers, the status of the marks the value alone gives, the value scaled as
// the line scales it, and the same failure.
void CompareDecoder(RunResult& result, clsDataFile& data, BinaryFile& file,
                    const SampleDecoder* decoder, int decoderError, const Decoded& d,
                    MessageSink& messages) {
  const clsDataHeader& h = *data.header();
  const int32_t count = testsupport::ReferenceSampleCount(data);
  if (count == 0) return;
  if (decoder && d.Count() != count) {
    result.Violation("the decoder counts " + std::to_string(d.Count()) +
                     " samples, the reference " + std::to_string(count));
    return;
  }
  if (!RunStage(result, "reference read", [&] { (void)data.GetSamples(file, 1, count, messages); }))
    return;
  const int32_t headEnd = static_cast<int32_t>(std::min<int64_t>(count, kReferenceEnds));
  const int32_t tailStart =
      static_cast<int32_t>(std::max<int64_t>(headEnd + 1, count - kReferenceEnds + 1));
  for (const auto& [first, last] : {std::pair{1, headEnd}, std::pair{tailStart, count}}) {
    if (first > last) continue;
    // What each line is made from, and where a line cannot be made; a line
    // itself only where it is compared.
    const testsupport::ReferenceSamples ref = testsupport::ReferenceSampleLines(
        data, first, last, {.valid = false, .inputs = true, .text = false});
    if (!ref.loaded) return;
    const bool refFailed = ref.stopped || ref.error != 0;
    if (!decoder || decoderError != 0) {
      // Of several faults of one header each may name another first.
      if (!refFailed) {
        result.Violation("the decoder raised " + std::to_string(decoderError) +
                         ", the reference listed every sample");
      }
      return;
    }
    if (ref.stopped) {
      result.Violation("the reference stopped, the decoder decoded every sample");
      return;
    }
    // The reference raises at a line it cannot make (a time outside the
    // calendar): the decoded numbers must make no line there either.
    const int32_t listed = first + ref.count;
    if (ref.error != 0 && listed <= last) {
      int raised = 0;
      try {
        (void)DecodedLine(h, *decoder, d, listed);
      } catch (const TrendError& e) {
        raised = e.Number();
      }
      if (raised != ref.error) {
        result.Violation("the reference raised " + std::to_string(ref.error) + " at " +
                         Sample(listed) + ", the decoded numbers make its line");
        return;
      }
    }
    // A line is made from its time and stored value, the limit and whether
    // the times are events' times; where the decoder's agree with those the
    // reference takes, the decoded line is the reference's line. Elsewhere
    // both are made and compared.
    const bool sameMaking = ref.events == IsEventKind(decoder->Kind()) &&
                            ref.limit == static_cast<int32_t>(decoder->Limit());
    const std::string units = SampleUnitsText(h.sEngUnits);
    const auto expectedLine = [&, first = first](int32_t n) {
      const auto k = static_cast<std::size_t>(n - first);
      std::string line;
      testsupport::AppendReferenceLine(line, h, units, ref.events, ref.limit, ref.ticks[k],
                                       ref.values[k], n);
      return line;
    };
    std::string valueText;  // the marks' text of each sample, in one buffer
    for (int32_t n = first; n < listed; ++n) {
      const auto i = static_cast<std::size_t>(n - 1);
      const auto k = static_cast<std::size_t>(n - first);
      const bool sameInputs = sameMaking && ref.ticks[k] == d.ticks[i] &&
                              SameStoredValue(ref.values[k], DecodedValue(*decoder, d, n));
      if (!sameInputs) {
        const std::string decoded = DecodedLine(h, *decoder, d, n);
        if (const std::string expected = expectedLine(n); decoded != expected) {
          result.Violation(Sample(n) + ": the decoded numbers make \"" + decoded +
                           "\", the reference lists \"" + expected + "\"");
          return;
        }
      }
      // The marks of the value itself, without the units (a mark there is no
      // fact about the value): its text with none. A sample past the limit is
      // uninitialized whatever else its text says ("-32001 [<NA>] <Uninitialized
      // data>"), so that mark wins over the first one.
      valueText.clear();
      AppendSampleText(valueText, data.SampleValue(n), h.Version, h.EngZero, h.EngFull, {}, n,
                       static_cast<int32_t>(decoder->Limit()));
      const SampleStatus status = valueText.find(kMarkUninitialized) != std::string::npos
                                      ? SampleStatus::Uninitialized
                                      : StatusOfMark(FirstMark(valueText));
      if (d.status[i] != status) {
        result.Violation(Sample(n) + ": status " + std::to_string(int(d.status[i])) +
                         ", its line \"" + expectedLine(n) + "\" says " +
                         std::to_string(int(status)));
        return;
      }
      const bool narrow =
          decoder->Kind() == RecordKind::Periodic2 || decoder->Kind() == RecordKind::Event12;
      const double value = status == SampleStatus::NA || status == SampleStatus::Gated
                               ? std::numeric_limits<double>::quiet_NaN()
                           : narrow && IsScaled(h.EngZero, h.EngFull)
                               ? ScaleRawValue(d.raw[i], h.EngZero, h.EngFull)
                               : d.raw[i];
      if (status != SampleStatus::Uninitialized && !SameDouble(d.value[i], value)) {
        result.Violation(Sample(n) + ": value " + std::to_string(d.value[i]) + ", expected " +
                         std::to_string(value));
        return;
      }
    }
  }
}

// The time of sample n as a linear scan sees it: decoded, or for a periodic
// file computed in 128 bits (its times may leave 64 bits).
Int128 TimeOf(const SampleDecoder& decoder, const Decoded& d, int64_t n) {
  if (IsEventKind(decoder.Kind())) return d.ticks[static_cast<std::size_t>(n - 1)];
  return Int128{decoder.StartTicks()} + Int128{n - 1} * decoder.PeriodMillis() * kTicksPerMilli;
}

int64_t Clamp64(Int128 t) {
  return static_cast<int64_t>(std::clamp<Int128>(t, std::numeric_limits<int64_t>::min(),
                                                 std::numeric_limits<int64_t>::max()));
}

// Times to look for: both ends of 64 bits, and around the first, a middle and
// the last sample.
std::vector<int64_t> ProbeTimes(const SampleDecoder& decoder, const Decoded& d, int64_t count) {
  std::vector<int64_t> probes;
  probes.reserve(11);
  probes.push_back(std::numeric_limits<int64_t>::min());
  probes.push_back(std::numeric_limits<int64_t>::max());
  for (const int64_t n : {int64_t{1}, (count + 1) / 2, count}) {
    if (n < 1 || n > count) continue;
    const int64_t t = Clamp64(TimeOf(decoder, d, n));
    for (const int64_t delta : {-1, 0, 1}) {
      int64_t p = 0;
      if (!__builtin_add_overflow(t, delta, &p)) probes.push_back(p);
    }
  }
  return probes;
}

// Go to time against the first sample, in sample order, at or after the time.
void CompareSearch(RunResult& result, const clsDataHeader& h, BinaryFile& file,
                   const SampleDecoder& decoder, const Decoded& d, int64_t count) {
  for (const int64_t t : ProbeTimes(decoder, d, count)) {
    TimeSearchResult found;
    if (!RunStage(result, "go to time", [&] { found = FindSampleAtOrAfter(h, file, t); })) {
      result.Violation("go to time raised where the decoder decoded" + Raised(result));
      return;
    }
    using Where = TimeSearchResult::Where;
    Where where = Where::After;
    int64_t sampleNo = 0;
    Int128 latest = std::numeric_limits<int64_t>::min();
    for (int64_t n = 1; n <= count; ++n) {
      const Int128 time = TimeOf(decoder, d, n);
      if (time >= t) {
        where = n == 1 && time > t ? Where::Before : Where::Found;
        sampleNo = where == Where::Found ? n : 0;
        break;
      }
      latest = std::max(latest, time);
    }
    if (count == 0) where = Where::NoSamples;
    // Named only when something differs: most probes agree.
    const auto at = [t] { return "go to time " + std::to_string(t); };
    if (found.where != where || (where == Where::Found && found.sampleNo != sampleNo)) {
      result.Violation(at() + ": found " + std::to_string(int(found.where)) + " sample " +
                       std::to_string(found.sampleNo) + ", the scan " + std::to_string(int(where)) +
                       " sample " + std::to_string(sampleNo));
      return;
    }
    if (where != Where::NoSamples && found.firstTicks != Clamp64(TimeOf(decoder, d, 1))) {
      result.Violation(at() + ": first time " + std::to_string(found.firstTicks));
    }
    if (where == Where::After && IsEventKind(decoder.Kind()) &&
        found.lastTicks != Clamp64(latest)) {
      result.Violation(at() + ": latest time " + std::to_string(found.lastTicks) + ", the scan " +
                       std::to_string(Clamp64(latest)));
    }
  }
}

// Ranges to locate: the whole file, open on either side, empty, and between
// sample times.
std::vector<TickRange> ProbeRanges(const Decoded& d) {
  std::vector<TickRange> ranges;
  ranges.reserve(6);
  ranges.push_back(TickRange{});
  if (d.Count() == 0) return ranges;
  const int64_t a = d.ticks.front();
  const int64_t b = d.ticks[d.ticks.size() / 2];
  const int64_t c = d.ticks.back();
  ranges.push_back({std::min(a, c), std::max(a, c)});
  ranges.push_back({b, TickRange::kOpenTo});
  ranges.push_back({TickRange::kOpenFrom, b});
  ranges.push_back({b, b});
  if (b < std::numeric_limits<int64_t>::max()) ranges.push_back({b, b + 1});
  return ranges;
}

// The record locator against a scan: every sample whose time lies in the
// range is among the records, and without Filter every record's is.
void CompareLocator(RunResult& result, const clsDataHeader& h, BinaryFile& file, const Decoded& d,
                    const std::vector<TickRange>& ranges) {
  for (const TickRange& range : ranges) {
    RecordSpan span;
    if (!RunStage(result, "locate records", [&] { span = LocateRecords(h, file, range); })) {
      result.Violation("the record locator raised where the decoder decoded" + Raised(result));
      return;
    }
    const auto what = [&range] { return RangeText("records of", range); };
    if (span.Count() > 0 && (span.First < 1 || span.End > d.Count() + 1)) {
      result.Violation(what() + ": " + std::to_string(span.First) + " to " +
                       std::to_string(span.End) + " outside the file");
      return;
    }
    for (int64_t n = 1; n <= d.Count(); ++n) {
      const bool in = range.Contains(d.ticks[static_cast<std::size_t>(n - 1)]);
      const bool among = n >= span.First && n < span.End;
      if ((in && !among) || (among && !in && !span.Filter)) {
        result.Violation(what() + ": " + Sample(n) +
                         (in ? " is in the range, not among the records "
                             : " is among them, outside the range") +
                         std::to_string(span.First) + " to " + std::to_string(span.End));
        return;
      }
    }
  }
}

// The comma-separated fields of a line; a line of more than kMaxFields fields
// counts as kMaxFields + 1, enough to tell it has too many.
struct LineFields {
  static constexpr std::size_t kMaxFields = 8;
  std::array<std::string_view, kMaxFields> field;
  std::size_t count = 0;
};
LineFields Fields(std::string_view line) {
  LineFields fields;
  for (std::size_t at = 0;;) {
    const std::size_t comma = line.find(',', at);
    if (fields.count == LineFields::kMaxFields) {
      ++fields.count;
      return fields;
    }
    fields.field[fields.count++] =
        line.substr(at, comma == std::string_view::npos ? comma : comma - at);
    if (comma == std::string_view::npos) return fields;
    at = comma + 1;
  }
}

bool ReadsAs(std::string_view text, double expected) {
  // strtod wants a terminated text: a copy on the stack (a longer field is no
  // number the tidy writer makes, and is read from a string).
  char small[64];
  std::string large;
  const char* c = small;
  if (text.size() < sizeof small) {
    std::memcpy(small, text.data(), text.size());
    small[text.size()] = '\0';
  } else {
    large.assign(text);
    c = large.c_str();
  }
  char* end = nullptr;
  const double x = std::strtod(c, &end);
  return !text.empty() && end == c + text.size() && SameDouble(x, expected);
}

// Whether text is the decimal text of n.
bool IsDecimal(std::string_view text, int64_t n) {
  char digits[24];
  const char* end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  return text == std::string_view(digits, static_cast<std::size_t>(end - digits));
}

// The tidy CSV read back: a line per sample with the decoder's numbers.
void CompareTidy(RunResult& result, const OpenedTrend& trend, const std::string& csvPath,
                 const Decoded& d, ProgressWindow& progress, MessageSink& messages) {
  ListEnding ending = ListEnding::Stopped;
  const bool written = RunStage(result, "tidy export", [&] {
    TextFile csv(csvPath);
    ending = WriteTidyCsv(trend, csv, progress, messages, 1);
    csv.Close();
  });
  if (!written) {
    result.Violation("the tidy export raised where the decoder decoded" + Raised(result));
    return;
  }
  if (ending != ListEnding::Completed) result.Violation("the tidy export did not complete");
  std::string text;
  if (!ReadFileBytes(csvPath, text)) {
    result.Violation("the tidy CSV cannot be read back");
    return;
  }
  const std::string_view all = text;
  if (all.substr(0, std::strlen(kTidyColumnLine)) != kTidyColumnLine) {
    result.Violation("the tidy CSV starts without its column line");
    return;
  }
  std::size_t at = std::strlen(kTidyColumnLine);
  for (int64_t n = 1; n <= d.Count(); ++n) {
    const std::size_t end = all.find('\n', at);
    if (end == std::string_view::npos) {
      result.Violation("the tidy CSV ends before " + Sample(n));
      return;
    }
    const std::string_view line = all.substr(at, end - at);
    at = end + 1;
    const auto i = static_cast<std::size_t>(n - 1);
    const LineFields fields = Fields(line);
    const auto& f = fields.field;
    const bool ok = d.status[i] == SampleStatus::Ok;
    const std::string_view status = kStatusWords[static_cast<std::size_t>(d.status[i])];
    if (fields.count != 7 || !IsDecimal(f[1], d.ticks[i]) || !IsDecimal(f[2], n) || f[3] != "0" ||
        !ReadsAs(f[4], d.raw[i]) || (ok ? !ReadsAs(f[5], d.value[i]) : !f[5].empty()) ||
        f[6] != status) {
      result.Violation("tidy CSV " + Sample(n) + ": \"" + std::string(line) + "\"");
      return;
    }
  }
  if (at != all.size()) result.Violation("the tidy CSV has lines past the last sample");
}

// The statistics of the samples in `range`, one after the other in file order.
struct Plain {
  BucketStats stats;
  int64_t uninitialized = 0;
};
Plain Reduce(const Decoded& d, const TickRange& range) {
  Plain plain;
  for (std::size_t i = 0; i < d.ticks.size(); ++i) {
    if (!range.Contains(d.ticks[i])) continue;
    if (d.status[i] == SampleStatus::Uninitialized) ++plain.uninitialized;
    plain.stats.AddSample(d.ticks[i], d.value[i], d.status[i]);
  }
  return plain;
}

// Sums taken in another order agree to rounding, unless the finite values
// reach an infinity on the way (then the order decides).
bool SameSum(double a, double b, const Decoded& d) {
  double magnitude = 0;
  for (std::size_t i = 0; i < d.value.size(); ++i) {
    if (d.status[i] == SampleStatus::Ok && std::isfinite(d.value[i])) {
      magnitude += std::fabs(d.value[i]);
    }
  }
  if (!std::isfinite(magnitude)) return true;
  return std::fabs(a - b) <= magnitude * 1e-12;
}

std::string CompareStats(const BucketStats& got, const BucketStats& want, const Decoded& d) {
  if (got.Samples != want.Samples || got.Valid != want.Valid || got.NA != want.NA ||
      got.Gated != want.Gated || got.NonFinite != want.NonFinite) {
    return "counts " + std::to_string(got.Samples) + "/" + std::to_string(got.Valid) + "/" +
           std::to_string(got.NA) + "/" + std::to_string(got.Gated) + "/" +
           std::to_string(got.NonFinite) + ", the reduction " + std::to_string(want.Samples) + "/" +
           std::to_string(want.Valid) + "/" + std::to_string(want.NA) + "/" +
           std::to_string(want.Gated) + "/" + std::to_string(want.NonFinite);
  }
  if (want.Valid == 0) return {};
  if (!SameDouble(got.Min, want.Min) || !SameDouble(got.Max, want.Max)) {
    return "least/greatest " + std::to_string(got.Min) + "/" + std::to_string(got.Max) +
           ", the reduction " + std::to_string(want.Min) + "/" + std::to_string(want.Max);
  }
  if (!SameSum(got.Sum, want.Sum, d)) {
    return "sum " + std::to_string(got.Sum) + ", the reduction " + std::to_string(want.Sum);
  }
  if (got.FirstTicks != want.FirstTicks || got.LastTicks != want.LastTicks ||
      !SameDouble(got.FirstValue, want.FirstValue) || !SameDouble(got.LastValue, want.LastValue)) {
    return "first/last sample differ from the reduction";
  }
  return {};
}

// The envelope of the whole file and the statistics of a range against the
// reduction; the envelope's buckets and samples against the decoded ones.
void CompareEnvelope(RunResult& result, const OpenedTrend& trend, const Decoded& d, int64_t buckets,
                     ProgressWindow& progress, MessageSink& messages) {
  std::unique_ptr<TrendEnvelope> envelope;
  if (!RunStage(result, "envelope",
                [&] { envelope = TrendEnvelope::Open(trend, progress, messages); }) ||
      !envelope) {
    result.Violation("the envelope failed where the decoder decoded" + Raised(result));
    return;
  }
  const Plain whole = Reduce(d, {});
  if (const std::string e = CompareStats(envelope->Totals(), whole.stats, d); !e.empty()) {
    result.Violation("envelope totals: " + e);
  }
  if (envelope->SampleCount() != d.Count() || envelope->Uninitialized() != whole.uninitialized) {
    result.Violation("envelope: " + std::to_string(envelope->SampleCount()) + " samples, " +
                     std::to_string(envelope->Uninitialized()) + " uninitialized");
  }
  if (whole.stats.Samples == 0) return;
  // The least and greatest time of the samples that count.
  int64_t t0 = std::numeric_limits<int64_t>::max();
  int64_t t1 = std::numeric_limits<int64_t>::min();
  for (std::size_t i = 0; i < d.ticks.size(); ++i) {
    if (d.status[i] == SampleStatus::Uninitialized) continue;
    t0 = std::min(t0, d.ticks[i]);
    t1 = std::max(t1, d.ticks[i]);
  }
  if (envelope->FirstTicks() != t0 || envelope->LastTicks() != t1) {
    result.Violation("envelope times " + std::to_string(envelope->FirstTicks()) + " to " +
                     std::to_string(envelope->LastTicks()) + ", the samples' " +
                     std::to_string(t0) + " to " + std::to_string(t1));
  }
  // Buckets over the middle half of the samples' times, so that some
  // samples fall outside and some leaves straddle a bound.
  const auto quarter = static_cast<int64_t>((Int128{t1} - t0) / 4);
  const int64_t from = t0 + quarter;
  const int64_t to = t1 - quarter;
  const BucketIndex index(from, to, buckets);
  std::vector<BucketStats> plain(static_cast<std::size_t>(buckets));
  for (std::size_t i = 0; i < d.ticks.size(); ++i) {
    if (index.Contains(d.ticks[i])) {
      plain[static_cast<std::size_t>(index.Of(d.ticks[i]))].AddSample(d.ticks[i], d.value[i],
                                                                      d.status[i]);
    }
  }
  const std::vector<BucketStats> got = envelope->Buckets(from, to, buckets);
  if (got.size() != plain.size()) {
    result.Violation("envelope: " + std::to_string(got.size()) + " buckets");
    return;
  }
  for (std::size_t b = 0; b < got.size(); ++b) {
    if (const std::string e = CompareStats(got[b], plain[b], d); !e.empty()) {
      result.Violation("envelope bucket " + std::to_string(b) + " of " + std::to_string(buckets) +
                       ": " + e);
      return;
    }
  }
  // The samples the chart draws when it draws each one: by time, equal times
  // in file order.
  std::vector<std::size_t> order;
  order.reserve(d.ticks.size());
  for (std::size_t i = 0; i < d.ticks.size(); ++i) {
    if (d.status[i] != SampleStatus::Uninitialized && d.ticks[i] >= from && d.ticks[i] <= to) {
      order.push_back(i);
    }
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return d.ticks[a] < d.ticks[b]; });
  bool complete = false;
  const std::vector<EnvelopeSample> samples = envelope->Samples(from, to, order.size(), complete);
  if (!complete || samples.size() != order.size()) {
    result.Violation("envelope: " + std::to_string(samples.size()) + " samples drawn, " +
                     std::to_string(order.size()) + " in the view");
    return;
  }
  for (std::size_t k = 0; k < order.size(); ++k) {
    const std::size_t i = order[k];
    const EnvelopeSample& s = samples[k];
    if (s.SampleNo != static_cast<int64_t>(i) + 1 || s.Ticks != d.ticks[i] ||
        s.Status != d.status[i] || !SameDouble(s.Value, d.value[i]) ||
        !SameDouble(s.Raw, d.raw[i])) {
      result.Violation("envelope sample " + std::to_string(k) + " is " + Sample(s.SampleNo) +
                       ", the decoder's " + Sample(static_cast<int64_t>(i) + 1));
      return;
    }
  }
}

void CompareRangeStats(RunResult& result, const OpenedTrend& trend, const Decoded& d,
                       const std::vector<TickRange>& ranges, ProgressWindow& progress,
                       MessageSink& messages) {
  // Each range reads the file again: every other one of the locator's ranges
  // (the whole file is the envelope's, checked above).
  for (std::size_t r = 1; r < ranges.size(); r += 2) {
    const TickRange& range = ranges[r];
    std::unique_ptr<RangeStats> stats;
    if (!RunStage(result, "range stats",
                  [&] { stats = RangeStats::Open(trend.dataFiles, range, progress, messages); }) ||
        !stats) {
      result.Violation("the statistics of a range failed where the decoder decoded" +
                       Raised(result));
      return;
    }
    const Plain plain = Reduce(d, range);
    const auto what = [&range] { return RangeText("statistics of", range); };
    if (const std::string e = CompareStats(stats->Totals(), plain.stats, d); !e.empty()) {
      result.Violation(what() + ": " + e);
      return;
    }
    if (stats->Uninitialized() != plain.uninitialized) {
      result.Violation(what() + ": " + std::to_string(stats->Uninitialized()) + " uninitialized, " +
                       std::to_string(plain.uninitialized) + " in the range");
      return;
    }
  }
}

int64_t NanosOf(int64_t ticks) {
  int64_t since = 0;
  int64_t nanos = 0;
  if (__builtin_sub_overflow(ticks, kTicks1601To1970, &since) ||
      __builtin_mul_overflow(since, int64_t{100}, &nanos)) {
    return std::numeric_limits<int64_t>::min();
  }
  return nanos;
}

double RawAt(const void* raw, RawType type, std::size_t i) {
  switch (type) {
    case RawType::Int16:
      return static_cast<const int16_t*>(raw)[i];
    case RawType::Int32:
      return static_cast<const int32_t*>(raw)[i];
    case RawType::Float64:
      break;
  }
  return static_cast<const double*>(raw)[i];
}

// The Python column filler against the decoder: every column of every row,
// and the rows of a time range against a scan.
void CompareColumns(RunResult& result, const OpenedTrend& trend, const Decoded& d,
                    const std::vector<TickRange>& ranges) {
  ColumnsPlan plan;
  if (!RunStage(result, "columns plan", [&] { plan = PlanColumns(trend.dataFiles); })) {
    result.Violation("the column plan raised where the decoder decoded" + Raised(result));
    return;
  }
  if (plan.rows != d.Count()) {
    result.Violation("the columns have " + std::to_string(plan.rows) + " rows");
    return;
  }
  const auto rows = static_cast<std::size_t>(plan.rows);
  std::vector<int64_t> sample(rows), ticks(rows), time(rows);
  std::vector<double> raw(rows), value(rows);
  std::vector<uint8_t> status(rows);
  std::vector<int16_t> fileNo(rows);
  const ColumnPointers out{sample.data(), ticks.data(),  time.data(),  raw.data(),
                           value.data(),  status.data(), fileNo.data()};
  if (!RunStage(result, "columns", [&] { FillColumns(plan, 0, plan.rows, out, 1); })) {
    result.Violation("the column filler raised where the decoder decoded" + Raised(result));
    return;
  }
  for (std::size_t i = 0; i < rows; ++i) {
    const bool ok = d.status[i] == SampleStatus::Ok;
    if (sample[i] != static_cast<int64_t>(i) + 1 || ticks[i] != d.ticks[i] ||
        time[i] != NanosOf(d.ticks[i]) || !SameDouble(RawAt(raw.data(), plan.raw, i), d.raw[i]) ||
        !SameDouble(value[i], ok ? d.value[i] : std::numeric_limits<double>::quiet_NaN()) ||
        status[i] != static_cast<uint8_t>(d.status[i]) || fileNo[i] != trend.dataFiles[0].index) {
      result.Violation("columns row " + std::to_string(i) + " differ from the decoder's " +
                       Sample(static_cast<int64_t>(i) + 1));
      return;
    }
  }
  std::vector<int64_t> kept, scanned;  // the samples of each range, in two reused lists
  kept.reserve(rows);
  scanned.reserve(rows);
  for (const TickRange& range : ranges) {
    ColumnsPlan within;
    if (!RunStage(result, "columns range", [&] { within = PlanWithin(plan, range); })) {
      result.Violation("the column plan of a range raised" + Raised(result));
      return;
    }
    kept.clear();
    for (const DataFilePlan& file : within.files) {
      for (int64_t n = file.first; n < file.first + file.taken; ++n) {
        if (n < 1 || n > d.Count()) {
          result.Violation("the columns of a range take " + Sample(n) + " of " +
                           std::to_string(d.Count()));
          return;
        }
        if (!file.filter || range.Contains(d.ticks[static_cast<std::size_t>(n - 1)])) {
          kept.push_back(n);
        }
      }
    }
    scanned.clear();
    for (int64_t n = 1; n <= d.Count(); ++n) {
      if (range.Contains(d.ticks[static_cast<std::size_t>(n - 1)])) scanned.push_back(n);
    }
    if (kept != scanned) {
      result.Violation(RangeText("the columns of", range) + " keep " + std::to_string(kept.size()) +
                       " samples, the scan " + std::to_string(scanned.size()));
      return;
    }
  }
}

}  // namespace

RunResult CheckSampleInput(const TempDir& dir, std::string_view input) {
  RunResult result;
  testsupport::MessageRecorder boxes;
  const std::string path = dir.PathOf(DataFileName(kTrendName, 0));
  RewriteFileBytes(path, input);
  {
    OpenFilesGuard guard;
    OpenedTrend trend;
    std::unique_ptr<SampleDecoder> decoder;
    Decoded d;
    int decoderError = 0;
    const auto noteError = [&] {
      decoderError = result.errors.empty() ? -1 : result.errors.back();
    };
    std::unique_ptr<BinaryFile> file;
    if (!RunStage(result, "load", [&] {
          file = std::make_unique<BinaryFile>(path);
          trend = LoadTrendFile(path, *file, boxes);
        })) {
      return result;
    }
    const clsDataHeader& h = *trend.data->header();
    if (!RunStage(result, "decoder", [&] { decoder = std::make_unique<SampleDecoder>(h); })) {
      noteError();
    } else if (!RunStage(result, "decode", [&] {
                 DecodeAll(*decoder, *file, decoder->SampleCount(h.FileSize), d);
               })) {
      noteError();
    }
    // A fresh load for the reference, whose blocks it reads itself.
    clsDataFile data;
    if (RunStage(result, "reference load", [&] { data.Load(*file, boxes); })) {
      CompareDecoder(result, data, *file, decoderError == 0 ? decoder.get() : nullptr, decoderError,
                     d, boxes);
    }
    // Loading shows one message, about a version it cannot read; the header
    // then holds nothing of the file. The listing still lists what the new
    // header says is there; the tidy export and the column filler refuse it.
    const bool headerUnread = !boxes.Texts().empty();
    if (decoder && decoderError == 0) {
      const std::vector<TickRange> ranges = ProbeRanges(d);
      CompareSearch(result, h, *file, *decoder, d, d.Count());
      CompareLocator(result, h, *file, d, ranges);
      if (!headerUnread) {
        // One progress window for every stage, as the viewer keeps one.
        WatchingProgress progress;
        CompareTidy(result, trend, dir.PathOf("tidy.csv"), d, progress, boxes);
        const int64_t buckets = 1 + static_cast<int64_t>(input.size() % 61);
        CompareEnvelope(result, trend, d, buckets, progress, boxes);
        CompareRangeStats(result, trend, d, ranges, progress, boxes);
        CompareColumns(result, trend, d, ranges);
      }
    } else if (decoder && !IsEventKind(decoder->Kind())) {
      // Times past 64 bits: the search still answers, by arithmetic.
      const int64_t count = decoder->SampleCount(h.FileSize);
      CompareSearch(result, h, *file, *decoder, d, count);
    }
    file.reset();
    guard.Check(result, "after the sample stages");
  }
  if (!FileHoldsBytes(path, input)) result.Violation("data file changed");
  result.messages = boxes.Texts();
  return result;
}

}  // namespace trendfuzz
