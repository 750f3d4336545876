#pragma once

// The fields of each loaded header as data: the stored field's own name, the
// label the header report gives it, the member that holds it and what the
// report adds in brackets. The header reports and the Python header dicts
// walk these tables, so both list the same fields in the same order.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "SharedHeaderFields.h"
#include "clsDataHeader.h"
#include "clsHSTHeader.h"
#include "clsHSTMaster.h"

// What the report shows in brackets after a field's raw value.
enum class FieldNote : uint8_t {
  None,
  FileType,       // the file type's name
  Version,        // the version's name
  HistoryType,    // periodic or event
  PeriodSeconds,  // the period in seconds (SamplePeriod)
  FormatMask,     // the display format as a mask
};

template <class T>
using FieldMember = std::variant<std::string T::*, float T::*, double T::*, int16_t T::*,
                                 int32_t T::*, clsTimes T::*>;

template <class T>
struct HeaderField {
  std::string_view name;   // the field's own name, as the format calls it
  std::string_view label;  // the report's label; empty for a field it leaves out
  FieldMember<T> member;
  FieldNote note = FieldNote::None;
};

namespace headerfields {

using MH = clsHSTMaster;
using SH = SharedHeaderFields;
using DH = clsDataHeader;
using FH = clsHSTHeader;

inline constexpr HeaderField<MH> kMaster[] = {
    {"Title", "Title", &MH::Title},
    {"ID", "ID", &MH::ID},
    {"FileType", "File Type", &MH::FileType, FieldNote::FileType},
    {"Version", "Version", &MH::Version, FieldNote::Version},
    {"Mode", "Mode", &MH::Mode},
    {"History", "Max Files", &MH::History},
    {"nFiles", "# Files", &MH::nFiles},
    {"NextFile", "Next", &MH::NextFile},
    {"AddOn", "Add On", &MH::AddOn},
};

inline constexpr HeaderField<SH> kShared[] = {
    {"ID", "ID", &SH::ID},
    {"FileType", "File Type", &SH::FileType, FieldNote::FileType},
    {"Version", "Version", &SH::Version, FieldNote::Version},
    {"StartEvNo", "Start Event #", &SH::StartEvNo},
    {"LogName", "Log Name", &SH::LogName},
    {"Mode", "Mode", &SH::Mode},
    {"Area", "Area", &SH::Area},
    {"Priv", "Privilege", &SH::Priv},
    {"HistoryType", "History Type", &SH::HistoryType, FieldNote::HistoryType},
    {"SamplePeriod", "", &SH::SamplePeriod},  // shown with SamplePeriodRaw
    {"SamplePeriodRaw", "Sample Period", &SH::SamplePeriodRaw, FieldNote::PeriodSeconds},
    {"sEngUnits", "Eng Units", &SH::sEngUnits},
    {"Format", "Format", &SH::Format, FieldNote::FormatMask},
    {"StartTime", "Start Time", &SH::StartTime},
    {"EndTime", "End Time", &SH::EndTime},
    {"DataLength", "Data Length", &SH::DataLength},
    {"FilePointer", "File Pointer", &SH::FilePointer},
    {"EndEvNo", "End Event #", &SH::EndEvNo},
};

// A data header's own fields before the shared ones, and after them the two
// that the reader measures rather than reads.
inline constexpr HeaderField<DH> kDataLead[] = {
    {"Title", "Title", &DH::Title},        {"RawZero", "Raw Zero", &DH::RawZero},
    {"RawFull", "Raw Full", &DH::RawFull}, {"EngZero", "Eng Zero", &DH::EngZero},
    {"EngFull", "Eng Full", &DH::EngFull},
};
inline constexpr HeaderField<DH> kDataTail[] = {
    {"FileSize", "", &DH::FileSize},
    {"HeaderSize", "", &DH::HeaderSize},
};

inline constexpr HeaderField<FH> kFileLead[] = {
    {"Name", "Name", &FH::Name},
};

}  // namespace headerfields

// Calls visit(field, header) for every field of a header in order; field is
// a HeaderField<T> and header the T it belongs to (the shared fields are
// visited on the SharedHeaderFields part).
template <class Visit>
void VisitHeaderFields(const clsHSTMaster& header, Visit&& visit) {
  for (const auto& field : headerfields::kMaster) visit(field, header);
}
template <class Visit>
void VisitHeaderFields(const clsHSTHeader& header, Visit&& visit) {
  for (const auto& field : headerfields::kFileLead) visit(field, header);
  const SharedHeaderFields& shared = header;
  for (const auto& field : headerfields::kShared) visit(field, shared);
}
template <class Visit>
void VisitHeaderFields(const clsDataHeader& header, Visit&& visit) {
  for (const auto& field : headerfields::kDataLead) visit(field, header);
  const SharedHeaderFields& shared = header;
  for (const auto& field : headerfields::kShared) visit(field, shared);
  for (const auto& field : headerfields::kDataTail) visit(field, header);
}
