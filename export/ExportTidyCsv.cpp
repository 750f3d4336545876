#include "ExportTidyCsv.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "BinaryFile.h"
#include "Digits.h"
#include "DoubleText.h"
#include "IsoTimeText.h"
#include "ParallelExport.h"
#include "RecordKind.h"
#include "SampleDecoder.h"
#include "TimeFilteredPieces.h"
#include "TrendError.h"
#include "TrendFileOpening.h"
#include "clsDataFile.h"

namespace {

// The longest line: the time, 20-character ticks and sample number, a 6-character
// file number, two 24-character doubles, the longest status word, separators.
constexpr std::size_t kLineRoom = kIsoTimeTextSize + 20 + 20 + 6 + 24 + 24 + 13 + 8;

// The raw and value texts of 16-bit stored values, made once per value: a
// data file of 2-byte records holds few distinct values, and the shortest
// double text is the dearest part of a line. An entry's value text is made
// when the value is first wanted (samples that are not ok have none).
class SmallIntegerTexts {
 public:
  static bool Holds(double raw) { return raw >= INT16_MIN && raw <= INT16_MAX; }

  explicit SmallIntegerTexts(const TypedCsvStyle& style)
      : entries_(kEntries), separator_(style.Separator()), decimalComma_(style.decimalComma) {}

  // Writes the raw text, the separator and, for an ok sample, the value text.
  char* Write(char* p, double raw, bool ok, double value) {
    Entry& e = entries_[static_cast<std::size_t>(static_cast<int32_t>(raw) - INT16_MIN)];
    if (e.rawLength == 0) {
      e.rawLength = static_cast<uint8_t>(
          std::to_chars(e.raw, e.raw + sizeof e.raw, static_cast<int32_t>(raw)).ptr - e.raw);
    }
    std::memcpy(p, e.raw, sizeof e.raw);
    p += e.rawLength;
    *p++ = separator_;
    if (!ok) return p;
    if (e.valueLength == 0) {
      e.valueLength = static_cast<uint8_t>(WriteCsvNumber(e.value, value, decimalComma_) - e.value);
    }
    std::memcpy(p, e.value, sizeof e.value);
    return p + e.valueLength;
  }

 private:
  static constexpr std::size_t kEntries = 65536;
  struct Entry {
    uint8_t rawLength = 0;    // 0: not made yet
    uint8_t valueLength = 0;  // 0: not made yet
    char raw[6] = {};         // "-32768"
    char value[kCsvNumberRoom] = {};
  };
  std::vector<Entry> entries_;
  char separator_;
  bool decimalComma_;
};

class TidyFormatter : public CsvPieceFormatter {
 public:
  TidyFormatter(const SampleDecoder& decoder, int16_t fileIndex, const TypedCsvStyle& style)
      : decoder_(decoder),
        fileIndex_(fileIndex),
        integerRaw_(RawIsInteger(decoder.Kind())),
        separator_(style.Separator()),
        decimalComma_(style.decimalComma),
        style_(style) {}

  void Begin(std::string& text) override {
    out_ = &text;
    whole_ = 0;
  }
  std::size_t Size() const override { return whole_; }
  // A failed Format leaves its room after the whole lines, for the next piece.
  std::size_t End() override { return whole_; }

  void Format(const std::byte* records, int64_t first, int64_t last) override {
    std::string& out = *out_;
    const auto count = static_cast<std::size_t>(last - first + 1);
    ticks_.resize(count);
    raw_.resize(count);
    value_.resize(count);
    status_.resize(count);
    decoder_.Decode(records, first, static_cast<int64_t>(count), ticks_.data(), raw_.data(),
                    value_.data(), status_.data());
    // The table of 16-bit texts (2 MiB) pays once it is used for about as
    // many samples as it has entries; below that each text is made in place.
    formatted_ += static_cast<int64_t>(count);
    if (integerRaw_ && !small_ && formatted_ >= kSmallTextsWorth) {
      small_ = std::make_unique<SmallIntegerTexts>(style_);
    }
    // The text keeps its room from piece to piece: it grows, and is never
    // cleared again.
    const std::size_t at = whole_;
    if (at + count * kLineRoom > out.size())
      out.resize(std::max(2 * out.size(), at + count * kLineRoom));
    char* p = out.data() + at;
    const char separator = separator_;
    for (std::size_t i = 0; i < count; ++i) {
      p = times_.Write(p, ticks_[i]);
      *p++ = separator;
      p = WriteDecimal(p, ticks_[i]);
      *p++ = separator;
      p = WriteDecimal(p, first + static_cast<int64_t>(i));
      *p++ = separator;
      p = std::to_chars(p, p + 6, fileIndex_).ptr;
      *p++ = separator;
      const SampleStatus status = status_[i];
      const bool ok = status == SampleStatus::Ok;
      if (small_ && SmallIntegerTexts::Holds(raw_[i])) {
        p = small_->Write(p, raw_[i], ok, value_[i]);
      } else {
        p = integerRaw_ ? std::to_chars(p, p + 24, static_cast<int64_t>(raw_[i])).ptr
                        : WriteCsvNumber(p, raw_[i], decimalComma_);
        *p++ = separator;
        if (ok) p = WriteCsvNumber(p, value_[i], decimalComma_);
      }
      *p++ = separator;
      const std::string_view word = kStatusWords[static_cast<std::size_t>(status)];
      std::memcpy(p, word.data(), word.size());
      p += word.size();
      *p++ = '\n';
    }
    whole_ = static_cast<std::size_t>(p - out.data());
  }

 private:
  static bool RawIsInteger(RecordKind kind) {
    return kind == RecordKind::Periodic2 || kind == RecordKind::Event12;
  }

  const SampleDecoder& decoder_;
  const int16_t fileIndex_;
  const bool integerRaw_;
  const char separator_;
  const bool decimalComma_;
  static constexpr int64_t kSmallTextsWorth = 65536;
  const TypedCsvStyle style_;
  IsoTimeTexts times_;
  std::unique_ptr<SmallIntegerTexts> small_;  // made once kSmallTextsWorth samples are formatted
  int64_t formatted_ = 0;
  std::vector<int64_t> ticks_;
  std::vector<double> raw_;
  std::vector<double> value_;
  std::vector<SampleStatus> status_;
  std::string* out_ = nullptr;  // the text of the piece being formatted
  std::size_t whole_ = 0;       // its length up to the end of the last whole line
};

// The decoder of a loaded data file. A header that no layout read (an unknown
// version: the reader has shown its message and left the fields as new, with
// no header size) holds nothing to decode.
SampleDecoder DecoderOf(const clsDataHeader& header) {
  if (header.HeaderSize == 0) RaiseError(kErrOverflow);
  return SampleDecoder(header);
}

}  // namespace

ListEnding WriteTidyCsv(const OpenedTrend& trend, TextFile& csv, ProgressWindow& progress,
                        MessageSink& messages, int32_t threads, const TickRange& range,
                        const TypedCsvStyle& style) {
  ExportTeam team(threads);
  return WriteTidyCsv(trend, csv, progress, messages, team, range, style);
}

ListEnding WriteTidyCsv(const OpenedTrend& trend, TextFile& csv, ProgressWindow& progress,
                        MessageSink& messages, ExportTeam& team, const TickRange& range,
                        const TypedCsvStyle& style) {
  const std::vector<TrendDataFile>& files = trend.dataFiles;
  std::string columns = kTidyColumnLine;
  std::replace(columns.begin(), columns.end(), ',', style.Separator());
  csv.Write(columns);
  if (!progress.Visible()) progress.Show();
  progress.SetText(1, "Formatting Samples");
  const auto fileCount = static_cast<int32_t>(files.size());
  for (int32_t i = 0; i < fileCount; ++i) {
    progress.SetText(
        0, "Exporting data file " + std::to_string(i + 1) + "/" + std::to_string(fileCount));
    BinaryFile file(files[i].path);
    // A data file taken alone was loaded when the trend was opened.
    std::shared_ptr<clsDataFile> data = trend.data;
    if (!data) {
      data = std::make_shared<clsDataFile>();
      data->Load(file, messages);
    }
    const SampleDecoder decoder =
        NamingFile(files[i].path, [&] { return DecoderOf(*data->header()); });
    const int64_t count = decoder.SampleCount(data->header()->FileSize);
    const RecordSpan span = LocateRecords(decoder, file, count, range);
    const int16_t index = files[i].index;
    const CsvPieceFormatterMaker lines = [&] {
      return std::make_unique<TidyFormatter>(decoder, index, style);
    };
    const ListEnding ending = NamingFile(files[i].path, [&] {
      return team.Write(SpanSource(file, decoder, span), TimeFiltered(lines, decoder, span, range),
                        csv, progress, fileCount, i + 1, team.Threads());
    });
    if (ending == ListEnding::Cancelled) return ending;
  }
  return ListEnding::Completed;
}
