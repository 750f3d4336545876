/*
 * Turns the raw header records of trend files into loaded header objects by walking constant field
 * tables. Each table is paired with a record size, and static assertions reject at compile time a
 * table that does not match its size. The layout functions return one of these pairs, and
 * DecodeRecord then visits its fields: Assign picks the conversion by the type of the target
 * member, and ReadSigned assembles the little-endian bytes. The tables are constant and shared, so
 * decoding changes only the caller's object.
 */
#include "Layouts.h"

#include <bit>
#include <cstring>

#include "StringTools.h"
#include "clsDataHeader.h"
#include "clsHSTHeader.h"
#include "clsHSTMaster.h"

namespace {

using E = Encoding;

// An encoding fits its member and its width: skipped bytes go nowhere, an
// integer fits its member, a float is 4 bytes, times and event numbers are 4
// or 8 bytes and go to a time value or a text.
template <class T>
constexpr bool Consistent(const FieldDef<T>& f) {
  const auto& t = f.target;
  const bool narrowOrWide = f.width == 4 || f.width == 8;
  switch (f.encoding) {
    case Encoding::Skip:
      return std::holds_alternative<std::monostate>(t);
    case Encoding::Text:
      return std::holds_alternative<std::string T::*>(t);
    case Encoding::Float:
      return std::holds_alternative<float T::*>(t) && f.width == 4;
    case Encoding::Int:
      // A 2-byte integer may widen into an int32_t member, but a 4-byte one is refused for an
      // int16_t member, where Assign would cut off its upper half.
      return (std::holds_alternative<int16_t T::*>(t) && f.width == 2) ||
             (std::holds_alternative<int32_t T::*>(t) && (f.width == 2 || f.width == 4));
    case Encoding::EventNo:
      return std::holds_alternative<std::string T::*>(t) && narrowOrWide;
    case Encoding::Time:
      return std::holds_alternative<clsTimes T::*>(t) && narrowOrWide;
  }
  // Reached only by a value outside the enumeration, which then fails the compile-time check.
  return false;
}

// Each table lists every byte of its record in order, reserved and spare
// bytes included, so that Tiles() can prove at compile time that the fields
// follow one another without gaps or overlaps, fill the record exactly and
// are each encoded sensibly.
template <class T>
constexpr bool Tiles(const RecordLayout<T>& layout) {
  // Running end of the fields seen so far. In kData0to3 Title covers 0 to 111, so RawZero must
  // start at 112; the last field starts at 222 and is 2 wide, so the size must be 224.
  int next = 0;
  for (const auto& f : layout.fields) {
    if (f.offset != next || f.width <= 0 || !Consistent(f)) return false;
    next += f.width;
  }
  return next == layout.size;
}

// Taking the array by reference keeps its length N, so the check covers each layout in it.
template <class T, std::size_t N>
constexpr bool AllTile(const RecordLayout<T> (&layouts)[N]) {
  for (const auto& layout : layouts) {
    if (!Tiles(layout)) return false;
  }
  return true;
}

// ---- data file header -----------------------------------------------------

using DH = clsDataHeader;
using DF = FieldDef<DH>;

// A 224-byte record with 4-byte times and event numbers. Fields are packed without alignment:
// SamplePeriodRaw is 4 bytes wide at offset 186, so the record can't simply be read through an
// int32_t pointer.
constexpr DF kData0to3[] = {
    {E::Text, 0, 112, &DH::Title},
    {E::Float, 112, 4, &DH::RawZero},
    {E::Float, 116, 4, &DH::RawFull},
    {E::Float, 120, 4, &DH::EngZero},
    {E::Float, 124, 4, &DH::EngFull},
    {E::Text, 128, 8, &DH::ID},
    {E::Int, 136, 2, &DH::FileType},
    {E::Int, 138, 2, &DH::Version},
    {E::EventNo, 140, 4, &DH::StartEvNo},
    {E::Text, 144, 32, &DH::LogName},
    {E::Int, 176, 4, &DH::Mode},
    {E::Int, 180, 2, &DH::Area},
    {E::Int, 182, 2, &DH::Priv},
    {E::Int, 184, 2, &DH::HistoryType},
    {E::Int, 186, 4, &DH::SamplePeriodRaw},
    {E::Text, 190, 8, &DH::sEngUnits},
    {E::Int, 198, 4, &DH::Format},
    {E::Time, 202, 4, &DH::StartTime},
    {E::Time, 206, 4, &DH::EndTime},
    {E::Int, 210, 4, &DH::DataLength},
    {E::Int, 214, 4, &DH::FilePointer},
    {E::EventNo, 218, 4, &DH::EndEvNo},
    {E::Skip, 222, 2, {}},
};

// The 288-byte record with 8-byte times and event numbers; 12 skipped bytes follow StartEvNo, and
// LogName has 64 bytes.
constexpr DF kData4[] = {
    {E::Text, 0, 112, &DH::Title},        {E::Float, 112, 4, &DH::RawZero},
    {E::Float, 116, 4, &DH::RawFull},     {E::Float, 120, 4, &DH::EngZero},
    {E::Float, 124, 4, &DH::EngFull},     {E::Text, 128, 8, &DH::ID},
    {E::Int, 136, 2, &DH::FileType},      {E::Int, 138, 2, &DH::Version},
    {E::EventNo, 140, 8, &DH::StartEvNo}, {E::Skip, 148, 12, {}},
    {E::Text, 160, 64, &DH::LogName},     {E::Int, 224, 4, &DH::Mode},
    {E::Int, 228, 2, &DH::Area},          {E::Int, 230, 2, &DH::Priv},
    {E::Int, 232, 2, &DH::HistoryType},   {E::Int, 234, 4, &DH::SamplePeriodRaw},
    {E::Text, 238, 8, &DH::sEngUnits},    {E::Int, 246, 4, &DH::Format},
    {E::Time, 250, 8, &DH::StartTime},    {E::Time, 258, 8, &DH::EndTime},
    {E::Int, 266, 4, &DH::DataLength},    {E::Int, 270, 4, &DH::FilePointer},
    {E::EventNo, 274, 8, &DH::EndEvNo},   {E::Skip, 282, 6, {}},
};

// Same as kData0to3 except that LogName grows from 32 to 80 bytes, which moves each later field by
// 48: Mode goes from 176 to 224, and the record ends at 272.
constexpr DF kData5[] = {
    {E::Text, 0, 112, &DH::Title},
    {E::Float, 112, 4, &DH::RawZero},
    {E::Float, 116, 4, &DH::RawFull},
    {E::Float, 120, 4, &DH::EngZero},
    {E::Float, 124, 4, &DH::EngFull},
    {E::Text, 128, 8, &DH::ID},
    {E::Int, 136, 2, &DH::FileType},
    {E::Int, 138, 2, &DH::Version},
    {E::EventNo, 140, 4, &DH::StartEvNo},
    {E::Text, 144, 80, &DH::LogName},
    {E::Int, 224, 4, &DH::Mode},
    {E::Int, 228, 2, &DH::Area},
    {E::Int, 230, 2, &DH::Priv},
    {E::Int, 232, 2, &DH::HistoryType},
    {E::Int, 234, 4, &DH::SamplePeriodRaw},
    {E::Text, 238, 8, &DH::sEngUnits},
    {E::Int, 246, 4, &DH::Format},
    {E::Time, 250, 4, &DH::StartTime},
    {E::Time, 254, 4, &DH::EndTime},
    {E::Int, 258, 4, &DH::DataLength},
    {E::Int, 262, 4, &DH::FilePointer},
    {E::EventNo, 266, 4, &DH::EndEvNo},
    {E::Skip, 270, 2, {}},
};

// Same as kData4 except that LogName has 80 bytes instead of 64, so each later field lies 16 bytes
// further on and the record ends at 304.
constexpr DF kData6[] = {
    {E::Text, 0, 112, &DH::Title},        {E::Float, 112, 4, &DH::RawZero},
    {E::Float, 116, 4, &DH::RawFull},     {E::Float, 120, 4, &DH::EngZero},
    {E::Float, 124, 4, &DH::EngFull},     {E::Text, 128, 8, &DH::ID},
    {E::Int, 136, 2, &DH::FileType},      {E::Int, 138, 2, &DH::Version},
    {E::EventNo, 140, 8, &DH::StartEvNo}, {E::Skip, 148, 12, {}},
    {E::Text, 160, 80, &DH::LogName},     {E::Int, 240, 4, &DH::Mode},
    {E::Int, 244, 2, &DH::Area},          {E::Int, 246, 2, &DH::Priv},
    {E::Int, 248, 2, &DH::HistoryType},   {E::Int, 250, 4, &DH::SamplePeriodRaw},
    {E::Text, 254, 8, &DH::sEngUnits},    {E::Int, 262, 4, &DH::Format},
    {E::Time, 266, 8, &DH::StartTime},    {E::Time, 274, 8, &DH::EndTime},
    {E::Int, 282, 4, &DH::DataLength},    {E::Int, 286, 4, &DH::FilePointer},
    {E::EventNo, 290, 8, &DH::EndEvNo},   {E::Skip, 298, 6, {}},
};

// The size comes from the version table, not from the field table, so the assertion below compares
// two independent statements of it.
constexpr int DataSize(int layout) {
  return LayoutHeaderSize(layout, &VersionFacts::dataHeaderSize);
}
// The position in this array is the layout number held in VersionFacts, so the order of the
// entries must follow that numbering.
constexpr RecordLayout<DH> kDataLayouts[kLayoutCount] = {
    {DataSize(0), kData0to3}, {DataSize(1), kData4}, {DataSize(2), kData5}, {DataSize(3), kData6}};
static_assert(AllTile(kDataLayouts));

// ---- history file: master header ------------------------------------------

using MH = clsHSTMaster;

// The two named offsets are shared through the header. Tiling also checks them: History ends at
// 150, where nFiles starts, and NextFile ends at 154, where AddOn starts.
constexpr FieldDef<MH> kMaster[] = {
    {E::Text, 0, 128, &MH::Title},   {E::Text, 128, 8, &MH::ID},
    {E::Int, 136, 2, &MH::FileType}, {E::Int, 138, 2, &MH::Version},
    {E::Skip, 140, 4, {}},           {E::Int, 144, 4, &MH::Mode},
    {E::Int, 148, 2, &MH::History},  {E::Int, kMasterFilesOffset, 2, &MH::nFiles},
    {E::Int, 152, 2, &MH::NextFile}, {E::Int, kMasterAddOnOffset, 2, &MH::AddOn},
    {E::Skip, 156, 20, {}},
};
constexpr RecordLayout<MH> kMasterLayout{kMasterHeaderSize, kMaster};
static_assert(Tiles(kMasterLayout));

// ---- history file: file headers -------------------------------------------

using FH = clsHSTHeader;
using FF = FieldDef<FH>;

// Name takes 144 bytes where the data header has 128 bytes of title and scaling, so the fields
// from ID on match kData0to3 shifted by 16, ending at 240.
constexpr FF kFile0to3[] = {
    {E::Text, 0, 144, &FH::Name},
    {E::Text, 144, 8, &FH::ID},
    {E::Int, 152, 2, &FH::FileType},
    {E::Int, 154, 2, &FH::Version},
    {E::EventNo, 156, 4, &FH::StartEvNo},
    {E::Text, 160, 32, &FH::LogName},
    {E::Int, 192, 4, &FH::Mode},
    {E::Int, 196, 2, &FH::Area},
    {E::Int, 198, 2, &FH::Priv},
    {E::Int, 200, 2, &FH::HistoryType},
    {E::Int, 202, 4, &FH::SamplePeriodRaw},
    {E::Text, 206, 8, &FH::sEngUnits},
    {E::Int, 214, 4, &FH::Format},
    {E::Time, 218, 4, &FH::StartTime},
    {E::Time, 222, 4, &FH::EndTime},
    {E::Int, 226, 4, &FH::DataLength},
    {E::Int, 230, 4, &FH::FilePointer},
    {E::EventNo, 234, 4, &FH::EndEvNo},
    {E::Skip, 238, 2, {}},
};

// Name takes 272 bytes here, so the fields from ID on match kData4 shifted by 144, ending at 432.
constexpr FF kFile4[] = {
    {E::Text, 0, 272, &FH::Name},         {E::Text, 272, 8, &FH::ID},
    {E::Int, 280, 2, &FH::FileType},      {E::Int, 282, 2, &FH::Version},
    {E::EventNo, 284, 8, &FH::StartEvNo}, {E::Skip, 292, 12, {}},
    {E::Text, 304, 64, &FH::LogName},     {E::Int, 368, 4, &FH::Mode},
    {E::Int, 372, 2, &FH::Area},          {E::Int, 374, 2, &FH::Priv},
    {E::Int, 376, 2, &FH::HistoryType},   {E::Int, 378, 4, &FH::SamplePeriodRaw},
    {E::Text, 382, 8, &FH::sEngUnits},    {E::Int, 390, 4, &FH::Format},
    {E::Time, 394, 8, &FH::StartTime},    {E::Time, 402, 8, &FH::EndTime},
    {E::Int, 410, 4, &FH::DataLength},    {E::Int, 414, 4, &FH::FilePointer},
    {E::EventNo, 418, 8, &FH::EndEvNo},   {E::Skip, 426, 6, {}},
};

// The fields from ID on match kData5 shifted by 16, ending at 288.
constexpr FF kFile5[] = {
    {E::Text, 0, 144, &FH::Name},
    {E::Text, 144, 8, &FH::ID},
    {E::Int, 152, 2, &FH::FileType},
    {E::Int, 154, 2, &FH::Version},
    {E::EventNo, 156, 4, &FH::StartEvNo},
    {E::Text, 160, 80, &FH::LogName},
    {E::Int, 240, 4, &FH::Mode},
    {E::Int, 244, 2, &FH::Area},
    {E::Int, 246, 2, &FH::Priv},
    {E::Int, 248, 2, &FH::HistoryType},
    {E::Int, 250, 4, &FH::SamplePeriodRaw},
    {E::Text, 254, 8, &FH::sEngUnits},
    {E::Int, 262, 4, &FH::Format},
    {E::Time, 266, 4, &FH::StartTime},
    {E::Time, 270, 4, &FH::EndTime},
    {E::Int, 274, 4, &FH::DataLength},
    {E::Int, 278, 4, &FH::FilePointer},
    {E::EventNo, 282, 4, &FH::EndEvNo},
    {E::Skip, 286, 2, {}},
};

// The fields from ID on match kData6 shifted by 144, ending at 448.
constexpr FF kFile6[] = {
    {E::Text, 0, 272, &FH::Name},         {E::Text, 272, 8, &FH::ID},
    {E::Int, 280, 2, &FH::FileType},      {E::Int, 282, 2, &FH::Version},
    {E::EventNo, 284, 8, &FH::StartEvNo}, {E::Skip, 292, 12, {}},
    {E::Text, 304, 80, &FH::LogName},     {E::Int, 384, 4, &FH::Mode},
    {E::Int, 388, 2, &FH::Area},          {E::Int, 390, 2, &FH::Priv},
    {E::Int, 392, 2, &FH::HistoryType},   {E::Int, 394, 4, &FH::SamplePeriodRaw},
    {E::Text, 398, 8, &FH::sEngUnits},    {E::Int, 406, 4, &FH::Format},
    {E::Time, 410, 8, &FH::StartTime},    {E::Time, 418, 8, &FH::EndTime},
    {E::Int, 426, 4, &FH::DataLength},    {E::Int, 430, 4, &FH::FilePointer},
    {E::EventNo, 434, 8, &FH::EndEvNo},   {E::Skip, 442, 6, {}},
};

constexpr int FileSize(int layout) {
  return LayoutHeaderSize(layout, &VersionFacts::fileHeaderSize);
}
// Indexed by the same layout numbers as kDataLayouts.
constexpr RecordLayout<FH> kFileLayouts[kLayoutCount] = {
    {FileSize(0), kFile0to3}, {FileSize(1), kFile4}, {FileSize(2), kFile5}, {FileSize(3), kFile6}};
static_assert(AllTile(kFileLayouts));

// Visitor that stores one field. The overload follows from the member pointer's type; encoding is
// consulted only for strings, which hold either raw text or a formatted event number.
template <class T>
struct Assign {
  Encoding encoding;
  const unsigned char* bytes;
  int width;
  T& out;

  void operator()(std::monostate) const {}
  void operator()(std::string T::*m) const {
    if (encoding == Encoding::EventNo) {
      int64_t v = ReadSigned(bytes, width);
      out.*m = width == 8 ? Int64Text(v) : IntegerText(v);
    } else {
      // Copies the full width, including padding and zero bytes, so an 8-byte ID always gives a
      // string of length 8.
      out.*m = std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(width));
    }
  }
  void operator()(float T::*m) const {
    // Reinterprets the bits instead of converting the number: bytes 00 00 80 3F become 1.0.
    out.*m = std::bit_cast<float>(static_cast<uint32_t>(ReadSigned(bytes, 4)));
  }
  // Consistent admits only 2-byte fields here, so the cast loses nothing.
  void operator()(int16_t T::*m) const { out.*m = static_cast<int16_t>(ReadSigned(bytes, width)); }
  void operator()(int32_t T::*m) const { out.*m = static_cast<int32_t>(ReadSigned(bytes, width)); }
  // The width alone selects the time base, so a table entry with the wrong width would give a
  // wrong date, not an error.
  void operator()(clsTimes T::*m) const {
    int64_t v = ReadSigned(bytes, width);
    (out.*m).Raw =
        width == 8 ? TimeValue::FromTicks(v) : TimeValue::FromSeconds(static_cast<int32_t>(v));
  }
};

}  // namespace

// Builds the value byte by byte from the highest down, so neither the host's byte order nor the
// alignment of the pointer matters. Width must be 1 to 8; it is not checked.
int64_t ReadSigned(const unsigned char* bytes, int width) {
  uint64_t u = 0;
  for (int i = width - 1; i >= 0; --i) u = (u << 8) | bytes[i];
  // Bytes FE FF with width 2 give 0xFFFE; flipping the sign bit gives 0x7FFE, and subtracting
  // 0x8000 wraps to -2. Eight bytes already fill the whole value and need no extension.
  if (width < 8) {
    const uint64_t sign = uint64_t{1} << (8 * width - 1);
    u = (u ^ sign) - sign;  // sign-extend without shifting into the sign bit
  }
  return static_cast<int64_t>(u);
}

// The record must hold layout.size bytes, as no length is passed to check against. Members that
// the table does not name keep their earlier values.
template <class T>
void DecodeRecord(const RecordLayout<T>& layout, const unsigned char* record, T& out) {
  for (const auto& f : layout.fields) {
    std::visit(Assign<T>{f.encoding, record + f.offset, f.width, out}, f.target);
  }
}

// The template body is visible only here, so other source files link against these instantiations;
// a further record type needs its own line.
template void DecodeRecord(const RecordLayout<clsDataHeader>&, const unsigned char*,
                           clsDataHeader&);
template void DecodeRecord(const RecordLayout<clsHSTMaster>&, const unsigned char*, clsHSTMaster&);
template void DecodeRecord(const RecordLayout<clsHSTHeader>&, const unsigned char*, clsHSTHeader&);

// The layout number is used as an index unchecked and must be below kLayoutCount. The returned
// reference stays valid for the whole program.
const RecordLayout<clsDataHeader>& DataHeaderLayout(const VersionFacts& version) {
  return kDataLayouts[version.layout];
}

const RecordLayout<clsHSTHeader>& FileHeaderLayout(const VersionFacts& masterVersion) {
  return kFileLayouts[masterVersion.layout];
}

// One layout serves all versions, so the master header can be decoded before its version is known.
const RecordLayout<clsHSTMaster>& MasterHeaderLayout() { return kMasterLayout; }
