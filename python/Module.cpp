// _korvane: the native half of the Python package. It opens trend files with
// the program's own readers and hands their headers to Python; korvane/ wraps it
// in the public interface.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <exception>
#include <string>
#include <string_view>

#include "FileTools.h"
#include "PythonErrors.h"
#include "PythonHeaders.h"
#include "TrendError.h"
#include "TrendSource.h"

namespace py = pybind11;

PYBIND11_MODULE(_korvane, m) {
  m.doc() = "Native readers of the korvane package; use the korvane package itself.";
  InstallErrorTranslator();

  py::class_<TrendSource>(m, "TrendSource")
      .def_property_readonly("path", &TrendSource::Path)
      .def_property_readonly("is_history", &TrendSource::IsHistory)
      .def_property_readonly("header", &HeaderDict)
      .def_property_readonly("file_headers", &FileHeaderDicts)
      .def_property_readonly("files",
                             [](const TrendSource& source) {
                               py::list paths;
                               for (const DataFileRef& file : source.Files()) {
                                 paths.append(file.path);
                               }
                               return paths;
                             })
      .def_property_readonly("messages", &TrendSource::Messages);

  m.def(
      "open_source",
      [](const std::string& path) {
        // The command-line tool's check and message for a file that is not there.
        // The name is taken as it is, never as a pattern.
        if (!RegularFileExists(path)) RaisePythonTrendError(kErrFileNotFound, MissingFileMessage(path));
        return TrendSource(path);
      },
      py::arg("path"));
}
