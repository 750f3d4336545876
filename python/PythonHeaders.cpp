/*
 * Turns loaded headers into Python dicts by walking a table of fields rather than naming each one.
 * VisitHeaderFields passes every field together with the object holding it, std::visit unwraps the
 * field's member pointer, and the type of that member selects the FieldValue overload that
 * converts it. The three public functions only choose which headers go through this path. All of
 * it creates Python objects, so callers must hold the interpreter lock.
 */
#include "PythonHeaders.h"

#include <string>
#include <string_view>
#include <variant>

#include "HeaderFields.h"
#include "StringTools.h"

namespace py = pybind11;

namespace {

py::object TextValue(std::string_view text) {
  const std::string_view kept = TrimAtNul(text);
  PyObject* decoded =
      PyUnicode_DecodeLatin1(kept.data(), static_cast<Py_ssize_t>(kept.size()), nullptr);
  if (decoded == nullptr) throw py::error_already_set();
  // The decoder returned a new reference; stealing it hands over ownership, where borrowing would
  // leak the string.
  return py::reinterpret_steal<py::object>(decoded);
}

py::object TimeRaw(const clsTimes& time) {
  const TimeValue& raw = time.Raw;
  switch (raw.Kind()) {
    case TimeKind::Ticks:
      return py::int_(raw.Ticks());
    case TimeKind::Seconds:
      return py::int_(raw.Seconds());
    case TimeKind::Date:
      return py::float_(raw.Date());
    case TimeKind::Empty:
      break;
  }
  return py::none();
}

py::object FieldValue(const std::string& text) { return TextValue(text); }
py::object FieldValue(const clsTimes& time) { return TimeRaw(time); }
// For a string or a clsTimes the plain overloads above win over this template, so it receives only
// the other member types.
template <class Number>
py::object FieldValue(Number number) {
  return py::cast(number);
}

// Every field of the header under its own name, in the table's order.
template <class Header>
py::dict HeaderFieldDict(const Header& header) {
  py::dict d;
  VisitHeaderFields(header, [&d](const auto& field, const auto& h) {
    std::visit(
        [&](auto member) {
          d[py::str(field.name.data(), field.name.size())] = FieldValue(h.*member);
        },
        field.member);
  });
  return d;
}

}  // namespace

py::dict DataHeaderDict(const clsDataHeader& header) { return HeaderFieldDict(header); }

py::dict HeaderDict(const TrendSource& source) {
  // A null History() marks a data file, whose single header is used instead.
  if (const clsHST* hst = source.History()) return HeaderFieldDict(*hst->MasterHeader());
  return HeaderFieldDict(*source.DataHeader());
}

py::list FileHeaderDicts(const TrendSource& source) {
  py::list headers;
  if (const clsHST* hst = source.History()) {
    for (int32_t i = 0; i < hst->HstHeaderCount(); ++i) {
      headers.append(HeaderFieldDict(*hst->HstHeader(i)));
    }
  }
  return headers;
}
