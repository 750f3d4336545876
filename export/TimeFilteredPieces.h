#pragma once

// The export pieces of a time range: the records a range's span holds, and,
// where the span leaves the test of each time to its reader (events out of
// time order), a formatter that passes on only the samples in the range.

#include <cstdint>

#include "ParallelExport.h"
#include "RecordRange.h"
#include "SampleDecoder.h"

// The source of samples span.First .. span.End - 1 of the data file.
PieceSource SpanSource(const BinaryFile& file, const SampleDecoder& decoder,
                       const RecordSpan& span);

// makeFormatter itself when the span needs no test of the times, else a maker
// of formatters that hand each run of consecutive samples in `range` to one
// that makeFormatter made. Both decoder and makeFormatter must outlive every
// formatter made.
CsvPieceFormatterMaker TimeFiltered(const CsvPieceFormatterMaker& makeFormatter,
                                    const SampleDecoder& decoder, const RecordSpan& span,
                                    const TickRange& range);
