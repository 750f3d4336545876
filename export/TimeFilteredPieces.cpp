/*
 * Narrows an export twice: the source bounds which records are read, then, if the span asks for
 * it, a wrapper around each formatter decodes the times and forwards only the runs in range.
 * Begin, Size and End go straight through, so piece lengths count only the lines kept.
 */
#include "TimeFilteredPieces.h"

#include <memory>
#include <vector>

namespace {

class TimeFilteredFormatter : public CsvPieceFormatter {
 public:
  TimeFilteredFormatter(std::unique_ptr<CsvPieceFormatter> inner, const SampleDecoder& decoder,
                        const TickRange& range)
      : inner_(std::move(inner)), decoder_(decoder), range_(range) {}

  void Begin(std::string& text) override { inner_->Begin(text); }
  std::size_t Size() const override { return inner_->Size(); }
  std::size_t End() override { return inner_->End(); }

  void Format(const std::byte* records, int64_t first, int64_t last) override {
    const int64_t count = last - first + 1;
    ticks_.resize(static_cast<std::size_t>(count));
    decoder_.Decode(records, first, count, ticks_.data(), nullptr, nullptr, nullptr);
    const std::size_t size = static_cast<std::size_t>(decoder_.RecordSize());
    for (int64_t i = 0; i < count;) {
      if (!range_.Contains(ticks_[static_cast<std::size_t>(i)])) {
        ++i;
        continue;
      }
      int64_t end = i + 1;
      while (end < count && range_.Contains(ticks_[static_cast<std::size_t>(end)])) ++end;
      // Sample numbers stay those of the data file: with first 2001 and a run at i = 1, end = 3,
      // samples 2002..2003 go on.
      inner_->Format(records + static_cast<std::size_t>(i) * size, first + i, first + end - 1);
      i = end;
    }
  }

 private:
  std::unique_ptr<CsvPieceFormatter> inner_;
  const SampleDecoder& decoder_;
  const TickRange range_;
  std::vector<int64_t> ticks_;
};

}  // namespace

PieceSource SpanSource(const BinaryFile& file, const SampleDecoder& decoder,
                       const RecordSpan& span) {
  // count is the last sample's number, not a quantity: First 5 and End 9 give 5..8. An empty span
  // (End equal to First) leaves count below first, which ExportTeam::Write completes without
  // output.
  return {&file, decoder.RecordPosition(1), decoder.RecordSize(), span.End - 1, span.First};
}

CsvPieceFormatterMaker TimeFiltered(const CsvPieceFormatterMaker& makeFormatter,
                                    const SampleDecoder& decoder, const RecordSpan& span,
                                    const TickRange& range) {
  if (!span.Filter) return makeFormatter;
  // The range is copied, the other two only referenced.
  return [&makeFormatter, &decoder, range]() -> std::unique_ptr<CsvPieceFormatter> {
    return std::make_unique<TimeFilteredFormatter>(makeFormatter(), decoder, range);
  };
}
