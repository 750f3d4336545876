// _korvane: the native half of the Python package. It opens trend files with
// the program's own readers, hands their headers to Python and decodes their
// samples into numpy arrays; korvane/ wraps it in the public interface.
//
// Paths travel as bytes, exactly as the file system holds them; the package
// turns them into text the way the os module does.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ArchiveBindings.h"
#include "ColumnMemory.h"
#include "FileTools.h"
#include "PythonErrors.h"
#include "PythonHeaders.h"
#include "SampleColumns.h"
#include "ThreadTools.h"
#include "TimeTextParser.h"
#include "TrendSource.h"
#include "Version.h"

namespace py = pybind11;

namespace {

// (path, index) pairs as Python passes them, for the data files to decode.
using FileList = std::vector<std::pair<std::string, int16_t>>;

std::vector<TrendDataFile> FileRefs(const FileList& files) {
  std::vector<TrendDataFile> refs;
  for (const auto& [path, index] : files) refs.push_back({path, index});
  return refs;
}

const char* RawDtype(RawType raw) {
  switch (raw) {
    case RawType::Int16:
      return "int16";
    case RawType::Int32:
      return "int32";
    case RawType::Float64:
      break;
  }
  return "float64";
}

// The columns in the order samples() returns them, with their bits and dtypes
// (the raw column's dtype is the plan's).
struct ColumnSpec {
  const char* name;
  ColumnBit bit;
  const char* dtype;
};
constexpr ColumnSpec kColumns[] = {
    {"sample", kColumnSample, "int64"},      {"ticks", kColumnTicks, "int64"},
    {"time", kColumnTime, "datetime64[ns]"}, {"raw", kColumnRaw, nullptr},
    {"value", kColumnValue, "float64"},      {"status", kColumnStatus, "uint8"},
    {"file", kColumnFile, "int16"},
};

const ColumnSpec& ColumnNamed(const std::string& name) {
  for (const ColumnSpec& entry : kColumns) {
    if (name == entry.name) return entry;
  }
  std::string known;
  for (const ColumnSpec& entry : kColumns)
    known += std::string(known.empty() ? "" : ", ") + entry.name;
  throw py::value_error("no column '" + name + "' (the columns are " + known + ")");
}

// Rows [rowBegin, rowEnd) of the plan's columns named in `names` (in that
// order), as a dict of numpy arrays, and the rows to keep of them: None when
// all are, else a bool array false for the samples outside the plan's range
// (events out of time order).
py::tuple Decode(const ColumnsPlan& plan, int64_t rowBegin, int64_t rowEnd,
                 const std::vector<std::string>& names) {
  rowBegin = std::clamp<int64_t>(rowBegin, 0, plan.rows);
  rowEnd = std::clamp<int64_t>(rowEnd, rowBegin, plan.rows);
  const py::ssize_t rows = rowEnd - rowBegin;
  py::dict columns;
  ColumnPointers out;
  const ColumnMemoryScope memory;
  for (const std::string& name : names) {
    const ColumnSpec& entry = ColumnNamed(name);
    py::array column(py::dtype(entry.dtype ? entry.dtype : RawDtype(plan.raw)), rows);
    void* data = column.mutable_data();
    switch (entry.bit) {
      case kColumnSample:
        out.sample = static_cast<int64_t*>(data);
        break;
      case kColumnTicks:
        out.ticks = static_cast<int64_t*>(data);
        break;
      case kColumnTime:
        out.time = static_cast<int64_t*>(data);
        break;
      case kColumnRaw:
        out.raw = data;
        break;
      case kColumnValue:
        out.value = static_cast<double*>(data);
        break;
      case kColumnStatus:
        out.status = static_cast<uint8_t*>(data);
        break;
      case kColumnFile:
        out.file = static_cast<int16_t*>(data);
        break;
    }
    columns[entry.name] = column;
  }
  const bool filter = NeedsFilter(plan, rowBegin, rowEnd);
  py::array_t<int64_t> ticks;
  if (filter && !out.ticks) {
    ticks = py::array_t<int64_t>(rows);
    out.ticks = ticks.mutable_data();
  }
  py::object keep = py::none();
  {
    py::gil_scoped_release unlocked;
    FillColumns(plan, rowBegin, rowEnd, out, AvailableCores());
  }
  if (filter) {
    py::array_t<bool> kept(rows);
    bool* k = kept.mutable_data();
    std::fill_n(k, rows, true);
    for (const DataFilePlan& file : plan.files) {
      if (!file.filter) continue;
      const int64_t from = std::max(rowBegin, file.row);
      const int64_t to = std::min(rowEnd, file.row + file.taken);
      for (int64_t r = from; r < to; ++r)
        k[r - rowBegin] = plan.range.Contains(out.ticks[r - rowBegin]);
    }
    keep = kept;
  }
  return py::make_tuple(columns, keep);
}

py::bytes Bytes(const std::string& text) { return py::bytes(text); }

py::tuple ProblemTuple(const DataFileProblem& problem) {
  static constexpr const char* kKinds[] = {"missing", "cut short", "unreadable"};
  return py::make_tuple(Bytes(problem.file.path), problem.file.index,
                        kKinds[static_cast<int>(problem.kind)], problem.number,
                        Bytes(problem.reason));
}

// The plan of the data files and, when `collect`, what is wrong with them
// (those that cannot be read left out) rather than a failure.
py::tuple Plan(const FileList& files, bool collect) {
  std::vector<DataFileProblem> problems;
  ColumnsPlan plan = PlanColumns(FileRefs(files), collect ? &problems : nullptr);
  py::list described;
  for (const DataFileProblem& problem : problems) described.append(ProblemTuple(problem));
  return py::make_tuple(std::move(plan), described);
}

}  // namespace

PYBIND11_MODULE(_korvane, m) {
  m.doc() = "Native readers of the korvane package; use the korvane package itself.";
  InstallErrorTranslator();
  ImportColumnMemory();

  m.attr("version") = std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "." +
                      std::to_string(kVersionRevision);
  py::tuple names(std::size(kStatusWords));
  for (std::size_t i = 0; i < std::size(kStatusWords); ++i) {
    names[i] = py::str(kStatusWords[i].data(), kStatusWords[i].size());
  }
  m.attr("STATUS_NAMES") = names;
  py::list columnNames;
  for (const ColumnSpec& entry : kColumns) columnNames.append(entry.name);
  m.attr("COLUMNS") = py::tuple(columnNames);

  py::class_<TrendSource>(m, "TrendSource")
      .def_property_readonly("path", [](const TrendSource& s) { return Bytes(s.Path()); })
      .def_property_readonly("is_history", &TrendSource::IsHistory)
      .def_property_readonly("header", &HeaderDict)
      .def_property_readonly("file_headers", &FileHeaderDicts)
      .def_property_readonly("file_refs",
                             [](const TrendSource& source) {
                               py::list files;
                               for (const TrendDataFile& f : source.Files()) {
                                 files.append(py::make_tuple(Bytes(f.path), f.index));
                               }
                               return files;
                             })
      .def_property_readonly(
          "missing",
          [](const TrendSource& source) {
            py::list problems;
            if (const clsHST* hst = source.History()) {
              for (const DataFileProblem& p : MissingDataFiles(source.Path(), *hst)) {
                problems.append(ProblemTuple(p));
              }
            }
            return problems;
          })
      .def_property_readonly("messages", [](const TrendSource& source) {
        py::list messages;
        for (const std::string& text : source.Messages()) messages.append(Bytes(text));
        return messages;
      });

  py::class_<ColumnsPlan>(m, "Plan")
      .def_property_readonly("rows", [](const ColumnsPlan& p) { return p.rows; })
      .def_property_readonly("raw_dtype", [](const ColumnsPlan& p) { return RawDtype(p.raw); })
      .def_property_readonly(
          "files",
          [](const ColumnsPlan& plan) {
            // (path, index, samples, first, taken, row, raw dtype, header)
            py::list files;
            for (const DataFilePlan& f : plan.files) {
              files.append(py::make_tuple(Bytes(f.file.path), f.file.index, f.count, f.first,
                                          f.taken, f.row, RawDtype(RawTypeOf(f.decoder.Kind())),
                                          DataHeaderDict(f.header)));
            }
            return files;
          })
      .def(
          "within",
          [](const ColumnsPlan& plan, std::optional<int64_t> from, std::optional<int64_t> to) {
            TickRange range;
            if (from) range.From = *from;
            if (to) range.To = *to;
            return PlanWithin(plan, range);
          },
          py::arg("start"), py::arg("end"),
          "The plan cut to the samples whose ticks lie in [start, end); None for open.")
      .def("numbered", &PlanNumbered, py::arg("first"), py::arg("end"),
           "The plan cut to the samples numbered first to end - 1 in each file.")
      .def(
          "in_time_order",
          [](const ColumnsPlan& plan, std::size_t i) {
            if (i >= plan.files.size()) throw py::index_error("no such data file");
            return InTimeOrder(plan.files[i]);
          },
          py::arg("file"))
      .def("decode", &Decode, py::arg("row_begin"), py::arg("row_end"), py::arg("columns"),
           "Rows [row_begin, row_end) of the named columns as a dict of numpy arrays.");

  m.def(
      "open_source",
      [](const std::string& path) {
        // The name is taken as it is, never as a pattern.
        if (!RegularFileExists(path)) {
          throw ListingError(kErrFileNotFound, "File does not exist: " + path, path);
        }
        return AboutFile(path, [&] { return TrendSource(path); });
      },
      py::arg("path"));
  m.def(
      "parse_time",
      [](const std::string& text, const std::string& name) {
        std::string why;
        const std::optional<int64_t> ticks = ParseTimeText(text, &why);
        if (!ticks) {
          throw py::value_error(name + " '" + text + "' is no time (" + kTimeTextForms +
                                "): " + why);
        }
        return *ticks;
      },
      py::arg("text"), py::arg("name") = "time",
      "The ticks of a time text, as the sample list or ISO 8601 write it.");
  m.def("error_description", &ErrorDescription, py::arg("number"));
  m.def("plan", &Plan, py::arg("files"), py::arg("collect") = false,
        "(plan, problems) of the (path, index) data files.");
  BindArchive(m);
}
