#include "HeaderReports.h"

#include <limits>

#include "DateTimeTools.h"
#include "DoubleText.h"
#include "ReportTexts.h"
#include "StringTools.h"

namespace {

// The file type of a file header is widened from 16 bits; a value that no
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

// The fields that file headers and data file headers share, from "File Type"
// on, in the same order in both reports; the caller appends the lines before.
template <class Header>
void AppendSharedFields(std::string& report, const Header& h) {
  AppendReportLine(report, "File Type", IntegerText(h.FileType), FileTypeText(h.FileType));
  AppendReportLine(report, "Version", IntegerText(h.Version), VersionName(h.Version));
  AppendReportLine(report, "Start Event #", h.StartEvNo, "");
  AppendReportLine(report, "Log Name", h.LogName, "");
  AppendReportLine(report, "Mode", IntegerText(h.Mode), "");
  AppendReportLine(report, "Area", IntegerText(h.Area), "");
  AppendReportLine(report, "Privilege", IntegerText(h.Priv), "");
  AppendReportLine(report, "History Type", IntegerText(h.HistoryType),
                   HistoryTypeName(h.HistoryType));
  AppendReportLine(report, "Sample Period", IntegerText(h.SamplePeriodRaw),
                   DoubleText(h.SamplePeriod) + " sec");
  AppendReportLine(report, "Eng Units", h.sEngUnits, "");
  AppendReportLine(report, "Format", IntegerText(h.Format), FormatMaskText(h.Format));
  AppendTimeLine(report, "Start Time", h.StartTime);
  AppendTimeLine(report, "End Time", h.EndTime);
  AppendReportLine(report, "Data Length", IntegerText(h.DataLength), "");
  AppendReportLine(report, "File Pointer", IntegerText(h.FilePointer), "");
  AppendReportLine(report, "End Event #", h.EndEvNo, "");
}

void AppendHeading(std::string& report, std::string_view heading) {
  AppendReportLine(report, heading, "", "");
}

}  // namespace

std::string MasterHeaderReport(const clsHSTMaster& master) {
  std::string report;
  AppendHeading(report, "Master Header");
  AppendReportLine(report, "Title", master.Title, "");
  AppendReportLine(report, "ID", master.ID, "");
  AppendReportLine(report, "File Type", IntegerText(master.FileType),
                   FileTypeName(master.FileType));
  AppendReportLine(report, "Version", IntegerText(master.Version), VersionName(master.Version));
  AppendReportLine(report, "Mode", IntegerText(master.Mode), "");
  AppendReportLine(report, "Max Files", IntegerText(master.History), "");
  AppendReportLine(report, "# Files", IntegerText(master.nFiles), "");
  AppendReportLine(report, "Next", IntegerText(master.NextFile), "");
  AppendReportLine(report, "Add On", IntegerText(master.AddOn), "");
  return report;
}

std::string FileHeaderReport(const clsHSTHeader& header, int32_t Index) {
  std::string report;
  AppendHeading(report, "File Header " + IntegerText(Index));
  AppendReportLine(report, "Name", header.Name, "");
  AppendReportLine(report, "ID", header.ID, "");
  AppendSharedFields(report, header);
  return report;
}

std::string DataHeaderReport(const clsDataHeader& header) {
  std::string report;
  AppendHeading(report, "Data File");
  AppendReportLine(report, "Title", header.Title, "");
  AppendReportLine(report, "Raw Zero", FormatScaleValue(header.RawZero), "");
  AppendReportLine(report, "Raw Full", FormatScaleValue(header.RawFull), "");
  AppendReportLine(report, "Eng Zero", FormatScaleValue(header.EngZero), "");
  AppendReportLine(report, "Eng Full", FormatScaleValue(header.EngFull), "");
  AppendReportLine(report, "ID", header.ID, "");
  AppendSharedFields(report, header);
  return report;
}
