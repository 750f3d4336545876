#include "HeaderReports.h"

#include <limits>
#include <type_traits>
#include <variant>

#include "DateTimeTools.h"
#include "DoubleText.h"
#include "HeaderFields.h"
#include "ReportTexts.h"
#include "StringTools.h"

namespace {

// The file type is held widened from its 16 bits; a value that no
// 16-bit field can hold names no known type.
std::string FileTypeText(int32_t fileType) {
  if (fileType < std::numeric_limits<int16_t>::min() ||
      fileType > std::numeric_limits<int16_t>::max()) {
    return FileTypeName(-1);
  }
  return FileTypeName(static_cast<int16_t>(fileType));
}

// A time with no raw value (a header its loader could not read) has an empty
// text and so stands as a heading; its date is not asked for.
void AppendTimeLine(std::string& report, std::string_view label, const clsTimes& time) {
  std::string value = time.FormattedString();
  std::string annotation;
  if (!value.empty()) annotation = FormatTimeText(time.Raw, -1, -1);
  AppendReportLine(report, label, value, annotation);
}

template <class T>
std::string NoteText(FieldNote note, const T& header, int64_t value) {
  switch (note) {
    case FieldNote::FileType:
      return FileTypeText(static_cast<int32_t>(value));
    case FieldNote::Version:
      return VersionName(static_cast<int32_t>(value));
    case FieldNote::HistoryType:
      return HistoryTypeName(static_cast<int32_t>(value));
    case FieldNote::PeriodSeconds:
      if constexpr (requires { header.SamplePeriod; }) {
        return DoubleText(header.SamplePeriod) + " sec";
      }
      break;
    case FieldNote::FormatMask:
      return FormatMaskText(static_cast<int32_t>(value));
    case FieldNote::None:
      break;
  }
  return {};
}

// One report line per labelled field of the header, in the table's order.
template <class Header>
void AppendFields(std::string& report, const Header& header) {
  VisitHeaderFields(header, [&report](const auto& field, const auto& h) {
    if (field.label.empty()) return;
    std::visit(
        [&](auto member) {
          const auto& value = h.*member;
          using V = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<V, std::string>) {
            AppendReportLine(report, field.label, value, "");
          } else if constexpr (std::is_same_v<V, clsTimes>) {
            AppendTimeLine(report, field.label, value);
          } else if constexpr (std::is_same_v<V, float>) {
            AppendReportLine(report, field.label, FormatScaleValue(value), "");
          } else if constexpr (std::is_integral_v<V>) {
            AppendReportLine(report, field.label, IntegerText(value),
                             NoteText(field.note, h, value));
          }
        },
        field.member);
  });
}

void AppendHeading(std::string& report, std::string_view heading) {
  AppendReportLine(report, heading, "", "");
}

}  // namespace

std::string MasterHeaderReport(const clsHSTMaster& master) {
  std::string report;
  AppendHeading(report, "Master Header");
  AppendFields(report, master);
  return report;
}

std::string FileHeaderReport(const clsHSTHeader& header, int32_t index) {
  std::string report;
  AppendFileHeaderReport(report, header, index);
  return report;
}

void AppendFileHeaderReport(std::string& report, const clsHSTHeader& header, int32_t index) {
  AppendHeading(report, "File Header " + IntegerText(index));
  AppendFields(report, header);
}

std::string DataHeaderReport(const clsDataHeader& header) {
  std::string report;
  AppendHeading(report, "Data File");
  AppendFields(report, header);
  return report;
}
