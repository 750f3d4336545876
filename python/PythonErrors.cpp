#include "PythonErrors.h"

#include <pybind11/pybind11.h>

namespace py = pybind11;

namespace {

// korvane._errors.error_from_native, looked up once. Never released: the
// interpreter may already be gone when static objects are destroyed.
py::handle ErrorFactory() {
  static py::handle factory =
      py::object(py::module_::import("korvane._errors").attr("error_from_native")).release();
  return factory;
}

// A name or text from the file system as Python's os module gives it: bytes
// that are not UTF-8 become surrogate escapes, so nothing is lost or refused.
py::object FileSystemText(const std::string& text) {
  PyObject* decoded =
      PyUnicode_DecodeFSDefaultAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
  if (decoded == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(decoded);
}

void SetTrendError(int number, const std::string& description, const std::string& message,
                   const std::string& path) {
  py::object error = ErrorFactory()(number, FileSystemText(description), FileSystemText(message),
                                    path.empty() ? py::object(py::none()) : FileSystemText(path));
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
}

}  // namespace

void InstallErrorTranslator() {
  ErrorFactory();
  // pybind11 takes a plain function of the pointer by value.
  // NOLINTNEXTLINE(performance-unnecessary-value-param)
  py::register_exception_translator([](std::exception_ptr failure) {
    try {
      if (failure) std::rethrow_exception(failure);
    } catch (const ListingError& e) {
      SetTrendError(e.Number(), e.Description(), e.Message(), e.Path());
    } catch (const TrendError& e) {
      SetTrendError(e.Number(), e.Description(), e.Message(), {});
    }
  });
}
