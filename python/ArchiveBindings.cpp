// The archive functions of the native module: the catalogue of trends and
// several trends on one time axis, from the same code as korvane-cli's
// catalog and export --align.

#include "ArchiveBindings.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <vector>

#include "AlignedBuckets.h"
#include "FileTools.h"
#include "IsoTimeText.h"
#include "PythonErrors.h"
#include "StringTools.h"
#include "TrendCatalog.h"

namespace py = pybind11;

namespace {

// Turns catalogue entries and aligned buckets into plain Python objects, and bad arguments into
// Python exceptions. Catalog makes one tuple per trend. Align checks its arguments, sizes one
// array per input and aggregate, then fills them window by window from one reused cell buffer.
// Text taken from paths or trends is handed over as bytes, because pybind11 would decode a
// std::string as UTF-8 and throw on other bytes.
py::object IsoOrNone(const std::optional<int64_t>& ticks) {
  if (!ticks) return py::none();
  char text[kIsoTimeTextSize];
  const char* end = WriteIsoTimeText(text, *ticks);
  // An end that did not move means no text was written, which gives None just as a missing time
  // does.
  if (end == text) return py::none();
  return py::str(text, static_cast<std::size_t>(end - text));
}

// The rows of the catalogue: (path, title, units, kind, period_ms, first,
// last, samples, files, missing, problem); path, title, units and problem as
// bytes, the times as the CSV writes them, None where the CSV is empty.
py::list Catalog(const std::vector<std::string>& paths, bool recursive) {
  std::vector<std::string> absent;
  const std::vector<std::string> trends = CatalogTrendPaths(paths, recursive, &absent);
  // One absent path fails the whole call, before any entry is read; the error names the first one.
  if (!absent.empty()) {
    throw ListingError(kErrFileNotFound, MissingFileMessage(absent.front()), absent.front());
  }
  py::list rows;
  for (const std::string& path : trends) {
    const CatalogEntry e = ReadCatalogEntry(path);
    rows.append(
        py::make_tuple(py::bytes(e.path), py::bytes(e.title), py::bytes(e.units), e.kind,
                       e.periodMs ? py::object(py::int_(*e.periodMs)) : py::object(py::none()),
                       IsoOrNone(e.firstTicks), IsoOrNone(e.lastTicks), e.samples, e.files,
                       e.missing, py::bytes(e.problem)));
  }
  return rows;
}

// (names, ticks, columns): the column names NAME.agg, the bucket starts and
// one array per column (count as int64, the others float64 with NaN where
// the CSV is empty).
py::tuple Align(const std::vector<std::string>& paths, const std::string& interval,
                const std::vector<std::string>& aggregateNames, std::optional<int64_t> start,
                std::optional<int64_t> end) {
  const std::optional<int64_t> ticks = ParseAlignInterval(interval);
  if (!ticks) {
    throw py::value_error(
        "interval takes a number with s, min, h or d (60s, 15min, 1h, 1d) or "
        "seconds, not '" +
        interval + "'");
  }
  std::string list;
  // Joins the names into the single string the parser takes: mean and max become "mean,max".
  for (const std::string& name : aggregateNames) list += (list.empty() ? "" : ",") + name;
  const std::optional<std::vector<AlignAggregate>> aggregates = ParseAlignAggregates(list);
  if (!aggregates) {
    throw py::value_error("agg takes names of mean, min, max, first, last and count, not '" + list +
                          "'");
  }
  // A bound that was not given keeps the default of TickRange.
  TickRange range;
  if (start) range.From = *start;
  if (end) range.To = *end;
  if (start && end && *start > *end) throw py::value_error("start must lie before end");
  for (const std::string& path : paths) {
    if (!RegularFileExists(path)) {
      throw ListingError(kErrFileNotFound, MissingFileMessage(path), path);
    }
  }
  // The readers' messages about the inputs go to standard error.
  StderrMessages messages;
  // The table is declared after messages and so is destroyed before it.
  const AlignedTable table(paths, *ticks, range, messages);
  // Checked before any array is allocated, so a short interval over a long range ends in an error
  // instead of a huge allocation. Exactly kMaxAlignedRows rows still pass.
  if (table.Rows() > kMaxAlignedRows) {
    throw py::value_error("the aligned table would have " + IntegerText(table.Rows()) +
                          " rows, more than " + IntegerText(kMaxAlignedRows) +
                          ": give start and end, or a longer interval");
  }
  const auto rows = static_cast<py::ssize_t>(table.Rows());
  const std::vector<std::string> inputs = AlignedInputNames(paths);
  py::list names;
  std::vector<py::array> columns;
  // Fixes the column order, aggregates within inputs, which the fill loop below computes its index
  // from.
  for (const std::string& input : inputs) {
    for (AlignAggregate aggregate : *aggregates) {
      names.append(py::bytes(input + "." + std::string(AggregateName(aggregate))));
      if (aggregate == AlignAggregate::Count) {
        columns.push_back(py::array_t<int64_t>(rows));
      } else {
        columns.push_back(py::array_t<double>(rows));
      }
    }
  }
  py::array_t<int64_t> times(rows);
  auto* t = times.mutable_data();
  for (py::ssize_t r = 0; r < rows; ++r) t[r] = table.RowTicks(r);
  const std::size_t width = inputs.size();
  // Limits the cells held at once: the more inputs, the fewer rows per window, but at least one
  // row so that the loop advances.
  const int64_t window = std::max<int64_t>(1, kAlignedWindowCells / static_cast<int64_t>(width));
  std::vector<AlignedCell> cells;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (int64_t first = 0; first < table.Rows(); first += window) {
    // The last window may be shorter: 1000 rows in windows of 300 end with first = 900 and n =
    // 100.
    const int64_t n = std::min(window, table.Rows() - first);
    {
      // Other Python threads may run while the cells are computed. The block ends before the
      // arrays are touched, since that needs the lock again.
      py::gil_scoped_release release;
      table.Aggregate(first, n, cells);
    }
    for (std::size_t i = 0; i < width; ++i) {
      for (std::size_t a = 0; a < aggregates->size(); ++a) {
        // With two aggregates, the first aggregate of the second input is column 1 * 2 + 0 = 2.
        py::array& column = columns[i * aggregates->size() + a];
        const AlignAggregate aggregate = (*aggregates)[a];
        for (int64_t r = 0; r < n; ++r) {
          // Cells lie row by row, one per input: with three inputs, row 2 of the second input is
          // cell 2 * 3 + 1 = 7. The row counts from the window's start, while the array index adds
          // first.
          const AlignedCell& c = cells[static_cast<std::size_t>(r) * width + i];
          if (aggregate == AlignAggregate::Count) {
            // The cast must match the element type the column was created with, as py::array does
            // not check it.
            static_cast<int64_t*>(column.mutable_data())[first + r] = c.count;
            continue;
          }
          double v = nan;
          // Mean, min and max need a finite value, while first and last need only a sample. A
          // bucket without what its aggregate needs keeps the NaN.
          if (aggregate == AlignAggregate::Mean && c.finite > 0) {
            v = c.sum / static_cast<double>(c.finite);
          } else if (aggregate == AlignAggregate::Min && c.finite > 0) {
            v = c.min;
          } else if (aggregate == AlignAggregate::Max && c.finite > 0) {
            v = c.max;
          } else if (aggregate == AlignAggregate::First && c.count > 0) {
            v = c.firstValue;
          } else if (aggregate == AlignAggregate::Last && c.count > 0) {
            v = c.lastValue;
          }
          static_cast<double*>(column.mutable_data())[first + r] = v;
        }
      }
    }
  }
  py::list columnList;
  for (py::array& column : columns) columnList.append(column);
  return py::make_tuple(names, times, columnList);
}

}  // namespace

void BindArchive(py::module_& m) {
  m.def("catalog", &Catalog, py::arg("paths"), py::arg("recursive") = false,
        "The catalogue rows of the trends the paths stand for.");
  // None for start or end arrives as an empty optional through pybind11/stl.h.
  m.def("align", &Align, py::arg("paths"), py::arg("interval"), py::arg("aggregates"),
        py::arg("start") = py::none(), py::arg("end") = py::none(),
        "(names, bucket ticks, columns) of the trends on one time axis.");
}
