/*
 * Decodes the fixed-size master header from offset 0, leaving the position just behind it.
 */
#include "clsHSTMaster.h"

#include "Layouts.h"

void clsHSTMaster::Load(BinaryFile& FileNo) {
  const RecordLayout<clsHSTMaster>& layout = MasterHeaderLayout();
  unsigned char record[kMasterHeaderSize];
  FileNo.Seek(0);
  FileNo.Read(record, sizeof record);
  DecodeRecord(layout, record, *this);
}
