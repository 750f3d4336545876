#pragma once

// Builds trend files from field values, laying each field at its layout's
// offset, for tests, the demo trend, benchmarks and fuzz seeds.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "clsDataFile.h"
#include "clsHSTMaster.h"

namespace trendwriter {

// Field values of a data file header. Version chooses the layout (0-3, 4, 5,
// 6); any other version writes a 224-byte block with only the version word at
// byte 138. Texts are cut or padded with NULs to their field width. Times and
// event numbers are written in the width of the layout (32 or 64 bits).
struct DataHeaderFields {
  std::string Title;
  float RawZero = 0, RawFull = 32000, EngZero = 0, EngFull = 100;
  std::string ID;
  int16_t FileType = 0;
  int16_t Version = 5;
  int64_t StartEvNo = 0;
  std::string LogName;
  int32_t Mode = 0;
  int16_t Area = 0, Priv = 0;
  int16_t HistoryType = 0;
  int32_t SamplePeriodRaw = 1000;
  std::string sEngUnits;
  int32_t Format = 0;
  int64_t StartTime = 0;  // seconds since 1970 (narrow layouts) or ticks (wide)
  int64_t EndTime = 0;
  int32_t DataLength = 0;
  int32_t FilePointer = 0;
  int64_t EndEvNo = 0;
};

// Header size of a layout version: 224, 288, 272 or 304 (224 for unknown).
int HeaderSizeOf(int version);
std::string DataHeaderBytes(const DataHeaderFields& fields);

// Sample records, packed little-endian.
std::string Samples2Bytes(const std::vector<int16_t>& values);
std::string Samples8Bytes(const std::vector<double>& values);
std::string Events12Bytes(const std::vector<EventSample12>& records);
std::string Events16Bytes(const std::vector<EventSample16>& records);
// A double from its 64-bit pattern (for the NA / GATED marks).
double DoubleFromBits(uint64_t bits);
inline constexpr uint64_t kNaBits = 0xFFFFBBBBFFFFBBBBULL;
inline constexpr uint64_t kGatedBits = 0xFFFFAAAAFFFFAAAAULL;

struct MasterFields {
  std::string Title;
  std::string ID;
  int16_t FileType = 0;
  int16_t Version = 5;
  int32_t Mode = 0;
  int16_t History = 0;
  int16_t nFiles = 1;
  int16_t NextFile = 0;
  int16_t AddOn = 0;
};

struct FileHeaderFields {
  std::string Name;
  std::string ID;
  int16_t FileType = 0;
  int16_t Version = 5;
  int64_t StartEvNo = 0;
  std::string LogName;
  int32_t Mode = 0;
  int16_t Area = 0, Priv = 0;
  int16_t HistoryType = 0;
  int32_t SamplePeriodRaw = 1000;
  std::string sEngUnits;
  int32_t Format = 0;
  int64_t StartTime = 0;
  int64_t EndTime = 0;
  int32_t DataLength = 0;
  int32_t FilePointer = 0;
  int64_t EndEvNo = 0;
};

// File header record size for a master version: 240, 432, 288 or 448 (0 for
// unknown versions, which write no record).
int FileHeaderSizeOf(int masterVersion);
std::string MasterHeaderBytes(const MasterFields& fields);
// A loaded master header written back in its 176-byte layout: texts cut or
// padded with blanks, reserved and spare bytes zero. A Version outside 16
// bits raises 6 rather than being cut.
std::string MasterHeaderBytes(const clsHSTMaster& master);
// A file header in the layout of the given master version.
std::string FileHeaderBytes(const FileHeaderFields& fields, int masterVersion);
// Master header followed by the given file headers in the master's layout.
std::string HistoryFileBytes(const MasterFields& master,
                             const std::vector<FileHeaderFields>& headers);

// A fresh folder under the system's temporary folder (or under `base`),
// removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  explicit TempDir(const std::string& base);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  // Writes bytes to Path()/name and returns the full path.
  std::string Write(const std::string& name, const std::string& bytes) const;
  std::string PathOf(const std::string& name) const;

 private:
  std::string path_;
};

// The whole file at `path` into `bytes`; false when it cannot be opened or read.
bool ReadFileBytes(const std::string& path, std::string& bytes);
// The same for callers that treat a missing file as a broken test: throws.
std::string ReadFileBytes(const std::string& path);
// Creates or truncates the file at `path` and writes `bytes`; false on any failure.
bool WriteFileBytes(const std::string& path, std::string_view bytes);
// The same end for a file written again and again (the fuzz inputs): the
// bytes are written over the old ones from the start and the file is then cut
// to their length. A truncation to nothing first would give back the file's
// pages and have the write take and clear new ones, which on a file system in
// memory costs about as much as the rest of the write. A file that is not a
// regular one (a pipe, a device) is written as WriteFileBytes writes it.
bool RewriteFileBytes(const std::string& path, std::string_view bytes);
// True when the file at `path` can be read and holds exactly `bytes`; read
// into a buffer on the stack, with no copy of its own.
bool FileHoldsBytes(const std::string& path, std::string_view bytes);

}  // namespace trendwriter
