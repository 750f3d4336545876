#pragma once

// The tidy CSV of a trend, for analysis tools: a column line, then one line
// per sample of every data file, in file order:
//
//   time,ticks,sample,file,raw,value,status
//   2005-01-01T00:00:00.000Z,127490112000000000,1,0,16000,50,ok
//
// time: ISO 8601 UTC with milliseconds (empty outside the years 0001-9999);
// ticks: 100 ns units since 1601-01-01 UTC, exactly the sample line's time;
// sample: its number in its data file; file: the data file's number (0 for a
// data file taken alone); raw: the stored value; value: the engineering value,
// empty unless the status is ok; status: ok, unavailable, GATED or
// uninitialized (kStatusWords). Numbers are the shortest texts that read back
// as the same double, the non-finite ones NaN, Inf and -Inf, as pandas, R and
// spreadsheets read them. Lines end in LF.

#include <cstdint>
#include <string>

#include "ListSamples.h"
#include "ParallelExport.h"
#include "ProgressWindow.h"
#include "RecordRange.h"
#include "TextFile.h"
#include "TrendFileOpening.h"
#include "TypedCsvStyle.h"

inline constexpr const char* kTidyColumnLine = "time,ticks,sample,file,raw,value,status\n";

// With style.decimalComma, ";" stands between the fields and "," in numbers.

// Writes the tidy CSV of an opened trend (the data files present when a history
// file was opened, or the data file itself) to csv, formatted by up to
// `threads` threads. Shows the progress of the whole trend on `progress`,
// whose Cancel ends the export as Cancelled with the lines before it written.
// A data file whose samples cannot be decoded (an unknown version or history
// type) raises, as do the readers and the file; the readers' messages go to
// `messages`. With a range, only the samples whose time lies in it are
// written.
ListEnding WriteTidyCsv(const OpenedTrend& trend, TextFile& csv, ProgressWindow& progress,
                        MessageSink& messages, int32_t threads, const TickRange& range = {},
                        const TypedCsvStyle& style = {});

// The same, formatted by all threads of `team`, which several exports (a
// batch) may share.
ListEnding WriteTidyCsv(const OpenedTrend& trend, TextFile& csv, ProgressWindow& progress,
                        MessageSink& messages, ExportTeam& team, const TickRange& range = {},
                        const TypedCsvStyle& style = {});
