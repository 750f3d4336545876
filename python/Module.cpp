// _korvane: the native half of the Python package. It opens trend files with
// the program's own readers, hands their headers to Python and decodes their
// samples into numpy arrays; korvane/ wraps it in the public interface.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>
#include <utility>
#include <vector>

#include "FileTools.h"
#include "PythonErrors.h"
#include "PythonHeaders.h"
#include "SampleColumns.h"
#include "TrendSource.h"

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

template <class T>
T* Data(py::array& a) {
  return static_cast<T*>(a.mutable_data());
}

// The columns of the data files, in file order, as a dict of numpy arrays.
py::dict Decode(const FileList& files) {
  const ColumnsPlan plan = PlanColumns(FileRefs(files));
  const py::ssize_t rows = plan.rows;
  py::array sample(py::dtype("int64"), rows);
  py::array ticks(py::dtype("int64"), rows);
  py::array time(py::dtype("datetime64[ns]"), rows);
  py::array raw(py::dtype(RawDtype(plan.raw)), rows);
  py::array value(py::dtype("float64"), rows);
  py::array status(py::dtype("uint8"), rows);
  py::array file(py::dtype("int16"), rows);
  const ColumnPointers out{Data<int64_t>(sample), Data<int64_t>(ticks), Data<int64_t>(time),
                           raw.mutable_data(),    Data<double>(value),  Data<uint8_t>(status),
                           Data<int16_t>(file)};
  {
    py::gil_scoped_release unlocked;
    FillColumns(plan, out);
  }
  py::dict columns;
  columns["sample"] = sample;
  columns["ticks"] = ticks;
  columns["time"] = time;
  columns["raw"] = raw;
  columns["value"] = value;
  columns["status"] = status;
  columns["file"] = file;
  return columns;
}

// Per data file, from its header alone: (samples, raw dtype).
std::vector<std::pair<int64_t, std::string>> Describe(const FileList& files) {
  const ColumnsPlan plan = PlanColumns(FileRefs(files));
  std::vector<std::pair<int64_t, std::string>> facts;
  for (const DataFilePlan& file : plan.files) {
    facts.emplace_back(file.count, RawDtype(RawTypeOf(file.decoder.Kind())));
  }
  return facts;
}

}  // namespace

PYBIND11_MODULE(_korvane, m) {
  m.doc() = "Native readers of the korvane package; use the korvane package itself.";
  InstallErrorTranslator();

  py::class_<TrendSource>(m, "TrendSource")
      .def_property_readonly("path", &TrendSource::Path)
      .def_property_readonly("is_history", &TrendSource::IsHistory)
      .def_property_readonly("header", &HeaderDict)
      .def_property_readonly("file_headers", &FileHeaderDicts)
      .def_property_readonly("file_refs",
                             [](const TrendSource& source) {
                               FileList files;
                               for (const TrendDataFile& f : source.Files()) {
                                 files.emplace_back(f.path, f.index);
                               }
                               return files;
                             })
      .def_property_readonly("messages", &TrendSource::Messages);

  m.def(
      "open_source",
      [](const std::string& path) {
        // The command-line tool's check and message for a file that is not there.
        // The name is taken as it is, never as a pattern.
        if (!RegularFileExists(path))
          throw ListingError(kErrFileNotFound, MissingFileMessage(path));
        return TrendSource(path);
      },
      py::arg("path"));
  m.def("decode", &Decode, py::arg("files"),
        "The sample columns of the (path, index) data files, concatenated in order.");
  m.def("describe", &Describe, py::arg("files"),
        "(samples, raw dtype) of each (path, index) data file, from its header.");
}
