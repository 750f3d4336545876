#pragma once

#include <string>

#include "DataFileEnvelope.h"
#include "clsDataHeader.h"

// The sample list's line of one sample, "n. " followed by the sample line (time
// text, tab, value text), exactly as the listing writes it, for the chart's
// hover readout. Raises what the time text raises for a time outside the
// calendar.
std::string SampleListLine(const clsDataHeader& header, RecordKind kind,
                           const EnvelopeSample& sample);
