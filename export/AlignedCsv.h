#pragma once

// The aligned table as CSV: "time" and a column NAME.agg for each input and
// aggregate, then one row per bucket: its start as ISO 8601 UTC with
// milliseconds, and each cell over the input's ok samples in the bucket
// (empty where there is none, count then 0), numbers in their shortest
// round-trip form (style.decimalComma: ";" between the fields, "," in the
// numbers). Lines end in LF.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "AlignedBuckets.h"
#include "TypedCsvStyle.h"

// The column line.
std::string AlignedColumnLine(const std::vector<std::string>& names,
                              const std::vector<AlignAggregate>& aggregates,
                              const TypedCsvStyle& style = {});

// Writes the column line and every row through `write`, a window of buckets
// at a time. After each window `progress` (may be empty) is told the rows
// done of all; when it answers false the writing stops there and false is
// returned. Failures of reading raise.
bool WriteAlignedCsv(const AlignedTable& table, const std::vector<std::string>& names,
                     const std::vector<AlignAggregate>& aggregates,
                     const std::function<void(std::string_view)>& write,
                     const std::function<bool(int64_t done, int64_t total)>& progress = {},
                     const TypedCsvStyle& style = {});
