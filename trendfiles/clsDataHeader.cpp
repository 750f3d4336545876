/*
 * Loads a data file's header in two reads: first the 16-bit version alone, then the whole record
 * in the layout this version selects. The decoder fills the fields from the raw bytes, and the
 * sample period and header size are set from the version's facts and layout.
 */
#include "clsDataHeader.h"

#include <limits>

#include "Layouts.h"
#include "MessageSink.h"
#include "StringTools.h"
#include "TrendError.h"

namespace {

void ReportUnknownVersion(int probe, MessageSink& messages) {
  MsgBox(messages,
         "This is not a valid trend file. It may be a log file or an unsupported format.\r\n"
         "Version = " +
             IntegerText(probe),
         MsgButtons::Ok, MsgIcon::Error);
}

}  // namespace

void clsDataHeader::Load(BinaryFile& FileNo, MessageSink& messages) {
  const int64_t length = FileNo.Length();
  // FileSize is 32 bits; a longer file would give a wrong sample count.
  if (length > std::numeric_limits<int32_t>::max()) {
    throw TrendError(kErrOverflow, ErrorDescription(kErrOverflow) + ": data file of 2 GiB or more");
  }
  const auto fileSize = static_cast<int32_t>(length);
  FileSize = fileSize;

  unsigned char probeBytes[2];
  FileNo.ReadAt(kVersionOffset, probeBytes, sizeof probeBytes);
  const int probe = static_cast<int>(ReadSigned(probeBytes, 2));

  const VersionFacts* version = VersionFactsOf(probe);
  if (version == nullptr) {
    *this = clsDataHeader();
    // The reset above cleared FileSize too, so it is stored again.
    FileSize = fileSize;
    ReportUnknownVersion(probe, messages);
    return;
  }

  const RecordLayout<clsDataHeader>& layout = DataHeaderLayout(*version);
  unsigned char record[kMaxDataHeaderSize];
  FileNo.ReadAt(0, record, static_cast<std::size_t>(layout.size));
  DecodeRecord(layout, record, *this);  // leaves FileSize alone

  // Needs the decoded SamplePeriodRaw: 500 becomes 0.5 in a version that stores milliseconds.
  SamplePeriod = PeriodSeconds(*version, SamplePeriodRaw);
  HeaderSize = layout.size;
}
