#include "PythonErrors.h"

#include <pybind11/pybind11.h>

#include "StringTools.h"

namespace py = pybind11;

namespace {

// korvane._errors.TrendError, looked up once. Never released: the interpreter
// may already be gone when static objects are destroyed.
py::handle TrendErrorType() {
  static py::handle type =
      py::object(py::module_::import("korvane._errors").attr("TrendError")).release();
  return type;
}

void SetTrendError(int number, const std::string& description, const std::string& message) {
  py::object error = TrendErrorType()(number, description, message);
  PyErr_SetObject(TrendErrorType().ptr(), error.ptr());
}

std::string ErrorText(const TrendError& e) { return e.Message(); }

}  // namespace

void InstallErrorTranslator() {
  TrendErrorType();
  py::register_exception_translator([](std::exception_ptr failure) {
    try {
      if (failure) std::rethrow_exception(failure);
    } catch (const ListingError& e) {
      SetTrendError(e.Number(), e.Description(), e.Message());
    } catch (const TrendError& e) {
      SetTrendError(e.Number(), e.Description(), ErrorText(e));
    }
  });
}
