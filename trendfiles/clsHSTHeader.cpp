#include "clsHSTHeader.h"

#include "Layouts.h"

void clsHSTHeader::Load(BinaryFile& FileNo, const clsHSTMaster& master) {
  const VersionFacts* version = VersionFactsOf(master.Version);
  if (version == nullptr) return;  // unknown master version: nothing to read

  const RecordLayout<clsHSTHeader>& layout = FileHeaderLayout(*version);
  unsigned char record[kMaxFileHeaderSize];
  FileNo.Read(record, static_cast<std::size_t>(layout.size));
  DecodeRecord(layout, record, *this);

  // The master header's version, not the file header's, sets the unit.
  SamplePeriod = PeriodSeconds(*version, SamplePeriodRaw);
}
