#pragma once

#include <cstdint>
#include <string>

#include "clsDataHeader.h"
#include "clsHSTHeader.h"
#include "clsHSTMaster.h"

// Report texts of loaded headers: a heading, then one line per field with the
// raw value and, where it can be decoded, the readable form in brackets.
std::string MasterHeaderReport(const clsHSTMaster& master);
std::string FileHeaderReport(const clsHSTHeader& header, int32_t index);
// FileHeaderReport(header, index) appended to report, with no text of its own
// (a history file's report holds up to 32,767 of them).
void AppendFileHeaderReport(std::string& report, const clsHSTHeader& header, int32_t index);
std::string DataHeaderReport(const clsDataHeader& header);
