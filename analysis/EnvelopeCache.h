#pragma once

// The summaries of data files kept between runs in the user's cache folder, so
// that a chart or the statistics of an unchanged file read none of its
// samples. A summary is found by the data file's identity (device, inode,
// size, modification time in ns) and the summary's format version; what is
// read back is checked whole (its key and a checksum) and anything else is
// ignored. The folder is kept below a size, the least recently used first
// to go. Nothing here ever raises: a cache that cannot be read or written is
// simply not used.

#include <cstdint>
#include <optional>
#include <string>

#include "BinaryFile.h"

// The folder for summaries: $XDG_CACHE_HOME/korvane, else ~/.cache/korvane;
// empty (no cache) when neither is set or KORVANE_CACHE is "off".
std::string DefaultEnvelopeCacheFolder();

class EnvelopeCache {
 public:
  static constexpr uint32_t kFormatVersion = 3;
  static constexpr int64_t kDefaultMaxBytes = int64_t{512} << 20;

  explicit EnvelopeCache(std::string folder, int64_t maxBytes = kDefaultMaxBytes)
      : folder_(std::move(folder)), maxBytes_(maxBytes) {}

  // False when there is no folder: nothing is loaded or stored.
  bool Enabled() const { return !folder_.empty(); }

  // The body stored for the file, or nothing (no entry, another file's, a
  // damaged or foreign one). A hit is marked as used now.
  std::optional<std::string> Load(const FileIdentity& file) const;
  // Stores the body for the file.
  void Store(const FileIdentity& file, const std::string& body) const;
  // Removes the least recently used entries until the folder is within its
  // size. It reads the whole folder, so it is called once after a run of
  // stores (the data files of a trend), not after each.
  void Trim() const;

  // The name of the file's entry in the folder.
  std::string EntryPath(const FileIdentity& file) const;

 private:
  std::string folder_;
  int64_t maxBytes_;
};
