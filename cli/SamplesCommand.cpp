#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <limits>

#include "BinaryFile.h"
#include "Commands.h"
#include "ListSamples.h"
#include "RecordRange.h"
#include "SampleDecoder.h"
#include "SampleSearch.h"
#include "TerminalProgress.h"
#include "TimeTextParser.h"
#include "TrendFileOpening.h"

namespace {

// The sample list of the command-line tool: one list line per stdout line.
class StdoutSampleList : public SampleList {
 public:
  void SetVisible(bool visible) override { visible_ = visible; }
  bool Visible() const override { return visible_; }
  void Clear() override {}
  void AddItem(std::string_view line) override {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
  }

 private:
  bool visible_ = true;
};

// The last page start whose page end (start + 32767) still fits 32 bits.
constexpr int32_t kLastPageStart = std::numeric_limits<int32_t>::max() - (kPageSize - 1);

int32_t ParsePageStart(const std::string& text) {
  int32_t start = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, start);
  bool isPageStart = ec == std::errc() && ptr == end && start >= 1 && start <= kLastPageStart &&
                     (start - 1) % kPageSize == 0;
  if (!isPageStart) {
    throw UsageError("page start must be 1 + k * 32768 (1, 32769, 65537, ...), not \"" + text +
                     "\"");
  }
  return start;
}

int32_t RequestedPageStart(const ParsedArgs& args) {
  std::optional<std::string> start = args.Value("--page-start");
  if (start && args.Has("--last")) throw UsageError("give either --page-start or --last");
  if (args.Has("--at") && (start || args.Has("--last"))) {
    throw UsageError("give --at without --page-start and --last");
  }
  if (args.Has("--last")) return -1;
  return start ? ParsePageStart(*start) : 1;
}

// The time of --at.
std::optional<int64_t> RequestedTime(const ParsedArgs& args) {
  const std::optional<std::string> text = args.Value("--at");
  if (!text) return std::nullopt;
  std::string why;
  const std::optional<int64_t> ticks = ParseTimeText(*text, &why);
  if (!ticks) {
    throw UsageError(std::string("--at takes a time, ") + kTimeTextForms + ", not \"" + *text +
                     "\": " + why);
  }
  return ticks;
}

// The number of the first sample at or after ticks, past the last sample
// when there is none: by the record locator, and for events out of time
// order by the search of the viewer's Go to time.
int64_t FirstSampleAtOrAfter(const clsDataHeader& header, BinaryFile& file, int64_t ticks) {
  const SampleDecoder decoder(header);
  const int64_t count = decoder.SampleCount(header.FileSize);
  const RecordSpan span = LocateRecords(decoder, file, count, {ticks, TickRange::kOpenTo});
  if (!span.Filter) return span.Count() > 0 ? span.First : count + 1;
  const TimeSearchResult found = FindSampleAtOrAfter(header, file, ticks);
  switch (found.where) {
    case TimeSearchResult::Where::Found:
      return found.sampleNo;
    case TimeSearchResult::Where::Before:
      return 1;
    case TimeSearchResult::Where::After:
    case TimeSearchResult::Where::NoSamples:
      break;
  }
  return count + 1;
}

}  // namespace

// Lists one page of the samples of a data file, as the viewer's list shows it.
int RunSamples(const ParsedArgs& args, MessageSink& messages) {
  if (args.positional.size() != 1) throw UsageError("samples takes one FILE");
  const std::string& path = args.positional[0];
  if (IsHistoryFileName(path)) {
    throw UsageError("samples lists a data file; " + path +
                     " is a history file (use report or export for it)");
  }
  int32_t start = RequestedPageStart(args);
  const std::optional<int64_t> at = RequestedTime(args);
  bool hideInvalid = args.Has("--hide-invalid");
  if (!CheckFileExists(path)) return kExitFailure;
  MessagesAboutFile aboutFile(messages, path);

  // The list goes to stdout; a progress line would break into it on a terminal.
  InstallInterruptHandler();
  TerminalProgressWindow progress(ProgressLineWanted(args.quiet, true));
  StdoutSampleList list;
  BinaryFile file(path);
  // The header is loaded without its report: a field that the report cannot
  // show does not keep the samples from being listed.
  const OpenedTrend trend = LoadTrendFile(path, file, aboutFile);
  if (at && RecordKindOf(*trend.data->header()) != RecordKind::None) {
    const int64_t n = FirstSampleAtOrAfter(*trend.data->header(), file, *at);
    if (n > kLastPageStart + int64_t{kPageSize - 1} ||
        n > SampleCountOf(trend.data->header()->FileSize, trend.data->header()->HeaderSize,
                          trend.data->SampleSize(aboutFile))) {
      WriteStderrLine("No sample of " + path + " lies at or after " + args.Value("--at").value() +
                      ".");
      return kExitFailure;
    }
    start = static_cast<int32_t>(1 + (n - 1) / kPageSize * kPageSize);
  }
  ListResult result = ListSamples(trend.data, list, start, file, hideInvalid, progress, aboutFile);
  progress.Hide();
  switch (result.Ending) {
    case ListEnding::Completed:
      return kExitOk;
    case ListEnding::Stopped:
      return kExitFailure;
    case ListEnding::Cancelled:
      std::fflush(stdout);
      WriteStderrLine("Listing cancelled.");
      return kExitCancelled;
  }
  return kExitFailure;
}
