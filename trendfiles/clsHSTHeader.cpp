#include "clsHSTHeader.h"

#include "Layouts.h"

void clsHSTHeader::Load(BinaryFile& FileNo, const clsHSTMaster& MasterHdr) {
  const RecordLayout<clsHSTHeader>* layout = FileHeaderLayout(MasterHdr.Version);
  if (layout == nullptr) return;  // unknown master version: nothing to read

  unsigned char record[kMaxFileHeaderSize];
  FileNo.Read(record, static_cast<std::size_t>(layout->size));
  DecodeRecord(*layout, record, *this);

  // Under master versions 0 and 1 the period is stored in seconds, else in ms.
  const bool periodInSeconds = MasterHdr.Version == 0 || MasterHdr.Version == 1;
  SamplePeriod = periodInSeconds ? static_cast<double>(SamplePeriodRaw)
                                 : static_cast<double>(SamplePeriodRaw) / 1000.0;
}
