#include "ListSamples.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "MessageSink.h"
#include "ProgressWindow.h"
#include "SampleDecoder.h"
#include "SampleLines.h"
#include "StringTools.h"
#include "TrendError.h"

namespace {

constexpr int32_t kProgressStep = 1000;
constexpr std::string_view kNoValidSamples = "No valid samples to display";

struct Page {
  int32_t first;
  int32_t last;  // below first: nothing to read
};

// Makes the list visible again however the call ends.
class ListVisibleAtEnd {
 public:
  explicit ListVisibleAtEnd(SampleList* list) : list_(list) {}
  ~ListVisibleAtEnd() {
    if (list_) list_->SetVisible(true);
  }
  ListVisibleAtEnd(const ListVisibleAtEnd&) = delete;
  ListVisibleAtEnd& operator=(const ListVisibleAtEnd&) = delete;

 private:
  SampleList* list_;
};

// The page a call lists, from StartSampleNo (-1: the last page), which
// receives the start used, with the progress window's first line and
// percentage set for it.
Page PageOf(int32_t& StartSampleNo, int32_t count, ProgressWindow& progress) {
  int32_t ignored = 0;
  progress.SetText(0, "");
  progress.Update(0, ignored);
  if (StartSampleNo == -1) {
    StartSampleNo = count >= 1 ? count - (count - 1) % kPageSize : 1;
    return {StartSampleNo, count};
  }
  if (StartSampleNo < 1) RaiseError(kErrInvalidCall);
  const int64_t end = static_cast<int64_t>(StartSampleNo) + (kPageSize - 1);
  return {StartSampleNo, static_cast<int32_t>(end < count ? end : count)};
}

// The page's records as GetSamples just read them, and the blocks that hold
// them: held for the whole call, since a list call entered again from the
// list or the progress display reads new blocks into the same data file.
struct PageRecords {
  SampleBlockResult periodic;
  std::shared_ptr<const SampleBlock<EventSample12>> events12;
  std::shared_ptr<const SampleBlock<EventSample16>> events16;
  const std::byte* records = nullptr;
};

template <class T>
const std::byte* BytesOf(const std::shared_ptr<const T>& block) {
  if (!block) RaiseError(kErrSubscript);  // no block was read for this record size
  return reinterpret_cast<const std::byte*>(block->Data());
}

PageRecords ReadPage(clsDataFile& data, BinaryFile& file, Page page, RecordKind kind,
                     MessageSink& messages) {
  PageRecords r;
  if (page.last < page.first) return r;
  r.periodic = data.GetSamples(file, page.first, page.last, messages);
  r.events12 = data.Events12();
  r.events16 = data.Events16();
  using Block2 = std::shared_ptr<const SampleBlock<int16_t>>;
  using Block8 = std::shared_ptr<const SampleBlock<double>>;
  switch (kind) {
    case RecordKind::Periodic2:
      if (auto* b = std::get_if<Block2>(&r.periodic)) r.records = BytesOf(*b);
      break;
    case RecordKind::Periodic8:
      if (auto* b = std::get_if<Block8>(&r.periodic)) r.records = BytesOf(*b);
      break;
    case RecordKind::Event12:
      r.records = BytesOf(r.events12);
      break;
    case RecordKind::Event16:
      r.records = BytesOf(r.events16);
      break;
    case RecordKind::None:  // an unknown history type: the listing stops at its first sample
      return r;
  }
  if (!r.records) RaiseError(kErrSubscript);
  return r;
}

}  // namespace

int32_t DataFileSampleCount(const clsDataFile& data, MessageSink& messages) {
  const clsDataHeader& header = *data.header();
  // The data file's size is 32 bits, so its count is too.
  return static_cast<int32_t>(
      SampleCountOf(header.FileSize, header.HeaderSize, data.SampleSize(messages)));
}

int32_t ProgressPercent(int32_t n, int32_t first, int32_t last, int32_t fileCount,
                        int32_t fileIndex) {
  double p = 0;
  if (last != first) {
    p = (static_cast<double>(n) - first) / (static_cast<double>(last) - first) * 100.0;
  }
  if (fileCount > 0) {
    p = (p / 100.0 / fileCount + (static_cast<double>(fileIndex) - 1) / fileCount) * 100.0;
  }
  return RoundToInt32(p);
}

ListResult ListSamples(const std::shared_ptr<clsDataFile>& dataFile, SampleList& list,
                       int32_t& StartSampleNo, BinaryFile& FileNo, bool hideInvalid,
                       ProgressWindow& progress, MessageSink& messages) {
  ListVisibleAtEnd listGuard(&list);
  // A copy: the file stays alive while the progress window lets events run.
  // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
  const std::shared_ptr<clsDataFile> data = dataFile;
  if (!data) RaiseError(kErrInvalidCall);
  const clsDataHeader& header = *data->header();
  const int32_t count = DataFileSampleCount(*data, messages);

  if (!progress.Visible()) progress.Show();
  const Page page = PageOf(StartSampleNo, count, progress);
  list.SetVisible(false);
  list.Clear();

  const RecordKind kind = RecordKindOf(header);
  const PageRecords read = ReadPage(*data, FileNo, page, kind, messages);
  LineFacts facts = LineFactsOf(header, false);
  progress.SetText(1, "Formatting Samples");

  // The lines are made once the limit is known, at the first sample.
  std::optional<ListLines> lines;
  const int32_t recordSize = RecordSizeOf(kind);

  int64_t nextProgress =
      (static_cast<int64_t>(page.first) + kProgressStep - 1) / kProgressStep * kProgressStep;
  for (int64_t n = page.first; n <= page.last;) {
    if (n == nextProgress) {
      nextProgress += kProgressStep;
      int32_t cancel = 0;
      progress.Update(ProgressPercent(static_cast<int32_t>(n), page.first, page.last, 0, 0),
                      cancel);
      if (cancel == 2) {
        progress.Hide();
        return {2, ListEnding::Cancelled};
      }
    }
    if (n == page.first) {
      if (kind == RecordKind::None) {
        MsgBox(messages, UnknownHistoryTypeText(header.HistoryType));
        return {0, ListEnding::Stopped};
      }
      facts.limit = SampleLimitOf(header);
      lines.emplace(facts, list);
    }
    // The samples up to the next progress point, in one run.
    const int64_t last = std::min<int64_t>(page.last, nextProgress - 1);
    const std::byte* records = read.records + (n - page.first) * recordSize;
    lines->Write(records, static_cast<int32_t>(n), static_cast<int32_t>(last - n + 1), hideInvalid);
    n = last + 1;
  }

  if (!lines || lines->Count() == 0) list.AddItem(kNoValidSamples);
  return {count, ListEnding::Completed};
}

std::string UnknownHistoryTypeText(int32_t historyType) {
  return "Unknown history type:" + IntegerText(historyType);
}
