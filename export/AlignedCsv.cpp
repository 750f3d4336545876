/*
 * Turns an aligned table into CSV text one window of rows at a time, so that the whole table is
 * never held as text. For each window the table fills a row-major array of cells, the rows are
 * formatted into a reused buffer, and that buffer goes out in one write before progress is asked.
 * Names and cells are matched by position alone, so the names must follow the order of the table's
 * inputs.
 */
#include "AlignedCsv.h"

#include <algorithm>
#include <charconv>

#include "DoubleText.h"
#include "IsoTimeText.h"

namespace {

// Returns the new end of the text, or p unchanged for an empty field. With count 2 and finite 0,
// Mean, Min and Max stay empty while First and Last are still written.
char* WriteCell(char* p, const AlignedCell& cell, AlignAggregate aggregate, bool decimalComma) {
  switch (aggregate) {
    case AlignAggregate::Mean:
      if (cell.finite > 0)
        p = WriteCsvNumber(p, cell.sum / static_cast<double>(cell.finite), decimalComma);
      break;
    case AlignAggregate::Min:
      if (cell.finite > 0) p = WriteCsvNumber(p, cell.min, decimalComma);
      break;
    case AlignAggregate::Max:
      if (cell.finite > 0) p = WriteCsvNumber(p, cell.max, decimalComma);
      break;
    case AlignAggregate::First:
      if (cell.count > 0) p = WriteCsvNumber(p, cell.firstValue, decimalComma);
      break;
    case AlignAggregate::Last:
      if (cell.count > 0) p = WriteCsvNumber(p, cell.lastValue, decimalComma);
      break;
    case AlignAggregate::Count:
      p = std::to_chars(p, p + 20, cell.count).ptr;
      break;
  }
  return p;
}

}  // namespace

std::string AlignedColumnLine(const std::vector<std::string>& names,
                              const std::vector<AlignAggregate>& aggregates,
                              const TypedCsvStyle& style) {
  std::string line = "time";
  for (const std::string& name : names) {
    for (AlignAggregate aggregate : aggregates) {
      line += style.Separator();
      line += name;
      line += '.';
      line += AggregateName(aggregate);
    }
  }
  line += '\n';
  return line;
}

bool WriteAlignedCsv(const AlignedTable& table, const std::vector<std::string>& names,
                     const std::vector<AlignAggregate>& aggregates,
                     const std::function<void(std::string_view)>& write,
                     const std::function<bool(int64_t done, int64_t total)>& progress,
                     const TypedCsvStyle& style) {
  write(AlignedColumnLine(names, aggregates, style));
  const auto width = static_cast<int64_t>(table.Inputs());
  // The inner max avoids dividing by zero without inputs; the outer one keeps at least one row per
  // window, or the loop would never advance.
  const int64_t window = std::max<int64_t>(1, kAlignedWindowCells / std::max<int64_t>(1, width));
  // The largest size of a row: the writes through p check no bounds.
  const std::size_t rowRoom =
      kIsoTimeTextSize + 2 +
      static_cast<std::size_t>(width) * aggregates.size() * (kCsvNumberRoom + 1);
  std::vector<AlignedCell> cells;
  std::string text;
  IsoTimeTexts times;
  for (int64_t first = 0; first < table.Rows(); first += window) {
    const int64_t n = std::min(window, table.Rows() - first);
    table.Aggregate(first, n, cells);
    text.resize(static_cast<std::size_t>(n) * rowRoom);
    char* p = text.data();
    for (int64_t r = 0; r < n; ++r) {
      p = times.Write(p, table.RowTicks(first + r));
      for (int64_t i = 0; i < width; ++i) {
        const AlignedCell& cell = cells[static_cast<std::size_t>(r * width + i)];
        for (AlignAggregate aggregate : aggregates) {
          *p++ = style.Separator();
          p = WriteCell(p, cell, aggregate, style.decimalComma);
        }
      }
      *p++ = '\n';
    }
    write(std::string_view(text.data(), static_cast<std::size_t>(p - text.data())));
    // The window is already written here, so stopping leaves whole rows behind.
    if (progress && !progress(first + n, table.Rows())) return false;
  }
  return true;
}
