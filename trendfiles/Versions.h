#pragma once

// The layout versions of the trend files, each described once: which header
// layouts it uses and how big they are, whether its samples are wide, the
// unit of its stored sample period and the name a report gives it. The
// readers, the record kinds and the header reports all take these facts from
// this table.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

struct VersionFacts {
  int32_t version;
  // The header layouts of the version: 0 for versions 0 to 3, which share
  // them, then 1, 2, 3 for versions 4, 5, 6.
  int layout;
  // Wide versions hold 64-bit floats and tick times; narrow ones 16/32-bit
  // integers and times in seconds.
  bool wide;
  // The sample period is stored in seconds, else in milliseconds.
  bool periodInSeconds;
  int dataHeaderSize;  // bytes of a data file header
  int fileHeaderSize;  // bytes of a file header of a history file
  std::string_view name;
};

inline constexpr VersionFacts kVersions[] = {
    {0, 0, false, true, 224, 240, "2-byte Pre v5.00"},
    {1, 0, false, true, 224, 240, "2-byte Pre v5.00 scales"},
    {2, 0, false, false, 224, 240, "2-byte v5.00-5.30"},
    {3, 0, false, false, 224, 240, "2-byte v5.31-5.5x"},
    {4, 1, true, false, 288, 432, "8-byte v5.31-5.5x"},
    {5, 2, false, false, 272, 288, "2-byte v6.00+"},
    {6, 3, true, false, 304, 448, "8-byte v6.00+"},
};
inline constexpr int kLayoutCount = 4;

// The rows stand in version order from 0, so a version is its row's index.
constexpr bool RowsInVersionOrder() {
  for (std::size_t i = 0; i < std::size(kVersions); ++i) {
    if (kVersions[i].version != static_cast<int32_t>(i)) return false;
  }
  return true;
}
static_assert(RowsInVersionOrder());

// The facts of a version; nullptr for a version that has no layout.
constexpr const VersionFacts* VersionFactsOf(int32_t version) {
  if (version < 0 || version >= static_cast<int32_t>(std::size(kVersions))) return nullptr;
  return &kVersions[version];
}

constexpr bool IsWideLayout(int32_t version) {
  const VersionFacts* v = VersionFactsOf(version);
  return v != nullptr && v->wide;
}
constexpr bool IsNarrowLayout(int32_t version) {
  const VersionFacts* v = VersionFactsOf(version);
  return v != nullptr && !v->wide;
}

// The sample period in seconds of a stored period under this version.
constexpr double PeriodSeconds(const VersionFacts& v, int32_t periodRaw) {
  return v.periodInSeconds ? static_cast<double>(periodRaw)
                           : static_cast<double>(periodRaw) / 1000.0;
}

// The name a report gives a version: "Unknown" for one without a layout.
constexpr std::string_view VersionDisplayName(int32_t version) {
  const VersionFacts* v = VersionFactsOf(version);
  return v != nullptr ? v->name : "Unknown";
}

// The largest header of each kind, for the read buffers.
constexpr int MaxHeaderSize(int VersionFacts::*size) {
  int most = 0;
  for (const VersionFacts& v : kVersions) most = v.*size > most ? v.*size : most;
  return most;
}

// The header size of a layout, from the first version that uses it.
constexpr int LayoutHeaderSize(int layout, int VersionFacts::*size) {
  for (const VersionFacts& v : kVersions) {
    if (v.layout == layout) return v.*size;
  }
  return 0;
}

// Every layout is used, and the versions that share one agree on its sizes.
constexpr bool LayoutsAgree() {
  for (int layout = 0; layout < kLayoutCount; ++layout) {
    if (LayoutHeaderSize(layout, &VersionFacts::dataHeaderSize) == 0) return false;
  }
  for (const VersionFacts& v : kVersions) {
    if (v.layout < 0 || v.layout >= kLayoutCount ||
        v.dataHeaderSize != LayoutHeaderSize(v.layout, &VersionFacts::dataHeaderSize) ||
        v.fileHeaderSize != LayoutHeaderSize(v.layout, &VersionFacts::fileHeaderSize)) {
      return false;
    }
  }
  return true;
}
static_assert(LayoutsAgree());
