#pragma once

// The on-disk records of the trend files, each described once as data: a
// table of fields (how a field is encoded, where it lies, how wide it is, and
// which member of the loaded object receives it) plus the record size. One
// decoder walks any of these tables; the loaders only pick the table.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "Versions.h"
#include "clsTimes.h"

class clsDataHeader;
class clsHSTMaster;
class clsHSTHeader;

enum class Encoding {
  Skip,     // reserved or spare bytes, not interpreted
  Text,     // fixed count of 8-bit characters, kept whole
  Float,    // IEEE 754 single precision
  Int,      // signed integer of the field's width, widened with its sign
  EventNo,  // signed event number: 4 bytes as plain decimal, 8 bytes as Int64Text
  Time,     // 4 bytes: seconds since 1970; 8 bytes: ticks since 1601
};

template <class T>
using FieldTarget = std::variant<std::monostate, std::string T::*, float T::*, int16_t T::*,
                                 int32_t T::*, clsTimes T::*>;

template <class T>
struct FieldDef {
  Encoding encoding;
  int offset;
  int width;
  FieldTarget<T> target;
};

template <class T>
struct RecordLayout {
  int size;
  std::span<const FieldDef<T>> fields;
};

// The data file header layout of a version (kVersions).
const RecordLayout<clsDataHeader>& DataHeaderLayout(const VersionFacts& version);
// The history file header layout that a master header's version selects.
const RecordLayout<clsHSTHeader>& FileHeaderLayout(const VersionFacts& masterVersion);
const RecordLayout<clsHSTMaster>& MasterHeaderLayout();

inline constexpr int kMasterHeaderSize = 176;
inline constexpr int kMaxDataHeaderSize = MaxHeaderSize(&VersionFacts::dataHeaderSize);
inline constexpr int kMaxFileHeaderSize = MaxHeaderSize(&VersionFacts::fileHeaderSize);
inline constexpr int kVersionOffset = 138;  // the version word, in every header
// The 16-bit counts of a master header: data files, and file headers added.
inline constexpr int kMasterFilesOffset = 150;
inline constexpr int kMasterAddOnOffset = 154;

// Fills the table's members of `out` from one record of layout.size bytes.
template <class T>
void DecodeRecord(const RecordLayout<T>& layout, const unsigned char* record, T& out);

// Signed little-endian integer of 1 to 8 bytes, widened with its sign.
int64_t ReadSigned(const unsigned char* bytes, int width);
