#include "clsHSTMaster.h"

#include <limits>
#include <string>
#include <type_traits>
#include <variant>

#include "Layouts.h"
#include "TrendError.h"

void clsHSTMaster::Load(BinaryFile& FileNo) {
  const RecordLayout<clsHSTMaster>& layout = MasterHeaderLayout();
  unsigned char record[kMasterHeaderSize];
  FileNo.Seek(0);
  FileNo.Read(record, sizeof record);
  DecodeRecord(layout, record, *this);
}

namespace {

// The text left-aligned in its field, padded with blanks or cut.
void PutText(std::string& out, int offset, int width, const std::string& text) {
  std::string field = text.substr(0, static_cast<std::size_t>(width));
  field.resize(static_cast<std::size_t>(width), ' ');
  out.replace(static_cast<std::size_t>(offset), field.size(), field);
}

// A signed integer narrowed to its field's width; a value that does not fit
// raises the overflow error rather than being cut.
void PutInt(std::string& out, int offset, int width, int64_t v) {
  const int64_t limit = int64_t{1} << (8 * width - 1);
  if (v < -limit || v >= limit) RaiseError(kErrOverflow);
  auto u = static_cast<uint64_t>(v);
  for (int i = 0; i < width; ++i) {
    out[static_cast<std::size_t>(offset + i)] = static_cast<char>(u & 0xFF);
    u >>= 8;
  }
}

}  // namespace

void clsHSTMaster::Save(TextFile& FileNo) const {
  const RecordLayout<clsHSTMaster>& layout = MasterHeaderLayout();
  std::string record(static_cast<std::size_t>(layout.size), '\0');  // reserved, spare: zero
  for (const auto& f : layout.fields) {
    std::visit(
        [&](auto member) {
          using M = decltype(member);
          if constexpr (std::is_same_v<M, std::string clsHSTMaster::*>) {
            PutText(record, f.offset, f.width, this->*member);
          } else if constexpr (std::is_same_v<M, int16_t clsHSTMaster::*> ||
                               std::is_same_v<M, int32_t clsHSTMaster::*>) {
            PutInt(record, f.offset, f.width, this->*member);
          }
        },
        f.target);
  }
  FileNo.Write(record);
}
