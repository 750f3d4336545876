#include "PythonHeaders.h"

#include <string_view>

#include "StringTools.h"

namespace py = pybind11;

namespace {

py::object TextValue(std::string_view text) {
  const std::string_view kept = TrimAtNul(text);
  PyObject* decoded =
      PyUnicode_DecodeLatin1(kept.data(), static_cast<Py_ssize_t>(kept.size()), nullptr);
  if (decoded == nullptr) throw py::error_already_set();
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

// The fields a data file header and a history file's file header share, under
// the same names.
template <class Header>
void AddTrendFields(py::dict& d, const Header& h) {
  d["ID"] = TextValue(h.ID);
  d["FileType"] = h.FileType;
  d["Version"] = h.Version;
  d["StartEvNo"] = TextValue(h.StartEvNo);
  d["LogName"] = TextValue(h.LogName);
  d["Mode"] = h.Mode;
  d["Area"] = h.Area;
  d["Priv"] = h.Priv;
  d["HistoryType"] = h.HistoryType;
  d["SamplePeriod"] = h.SamplePeriod;
  d["SamplePeriodRaw"] = h.SamplePeriodRaw;
  d["sEngUnits"] = TextValue(h.sEngUnits);
  d["Format"] = h.Format;
  d["StartTime"] = TimeRaw(h.StartTime);
  d["EndTime"] = TimeRaw(h.EndTime);
  d["DataLength"] = h.DataLength;
  d["FilePointer"] = h.FilePointer;
  d["EndEvNo"] = TextValue(h.EndEvNo);
}

py::dict MasterDict(const clsHSTMaster& h) {
  py::dict d;
  d["Title"] = TextValue(h.Title);
  d["ID"] = TextValue(h.ID);
  d["FileType"] = h.FileType;
  d["Version"] = h.Version;
  d["Mode"] = h.Mode;
  d["History"] = h.History;
  d["nFiles"] = h.nFiles;
  d["NextFile"] = h.NextFile;
  d["AddOn"] = h.AddOn;
  return d;
}

py::dict FileHeaderDict(const clsHSTHeader& h) {
  py::dict d;
  d["Name"] = TextValue(h.Name);
  AddTrendFields(d, h);
  return d;
}

}  // namespace

py::dict DataHeaderDict(const clsDataHeader& h) {
  py::dict d;
  d["Title"] = TextValue(h.Title);
  d["RawZero"] = h.RawZero;
  d["RawFull"] = h.RawFull;
  d["EngZero"] = h.EngZero;
  d["EngFull"] = h.EngFull;
  AddTrendFields(d, h);
  d["FileSize"] = h.FileSize;
  d["HeaderSize"] = h.HeaderSize;
  return d;
}

py::dict HeaderDict(const TrendSource& source) {
  if (const clsHST* hst = source.History()) return MasterDict(*hst->MasterHeader());
  return DataHeaderDict(*source.DataHeader());
}

py::list FileHeaderDicts(const TrendSource& source) {
  py::list headers;
  if (const clsHST* hst = source.History()) {
    for (int32_t i = 0; i < hst->HstHeaderCount(); ++i) {
      headers.append(FileHeaderDict(*hst->HstHeader(i)));
    }
  }
  return headers;
}
