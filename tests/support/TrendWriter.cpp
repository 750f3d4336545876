/*
 * Turns plain field values into the bytes of trend files and moves such byte strings to and from
 * disk. Each header builder starts from a zero-filled string of its layout's size and has the Put
 * helpers write over it, so bytes that no field covers stay zero. LayoutOf picks the row of the
 * offset table from a version; a history file is one master header followed by file headers that
 * all use the master's layout. Sample records have no header of their own and are appended by the
 * caller. The file functions at the end work on whole files and report failure by their result,
 * which the throwing ReadFileBytes and TempDir::Write turn into exceptions.
 */
#include "TrendWriter.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "TrendError.h"

// The offsets below are written out here on their own, apart from the
// readers' tables, so that tests compare two independent statements of every
// layout.

namespace trendwriter {
namespace {

// The low `width` bytes of u, least significant first.
void Le(char* p, uint64_t u, int width) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &u, static_cast<std::size_t>(width));  // the low bytes come first
  } else {
    for (int i = 0; i < width; ++i) {
      p[i] = static_cast<char>(u & 0xFF);
      u >>= 8;
    }
  }
}

// A negative value keeps its two's complement low bytes, so -1 in width 2 becomes FF FF. A value
// too large for the width loses its high bytes without any error. The string must already reach
// offset + width, since nothing here checks or grows it.
void PutInt(std::string& out, int offset, int width, int64_t v) {
  Le(out.data() + offset, static_cast<uint64_t>(v), width);
}

void PutFloat(std::string& out, int offset, float v) {
  PutInt(out, offset, 4, std::bit_cast<uint32_t>(v));
}

// The text cut to `width` characters or padded with NULs.
void PutText(std::string& out, int offset, int width, const std::string& text) {
  // Only the text itself is copied: the NUL padding is what the zero-filled buffer already holds.
  // A text that fills the whole width gets no terminating NUL.
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(width));
  std::memcpy(out.data() + offset, text.data(), n);
}

// Where the fields of one data header layout sit; `wide` layouts hold event
// numbers and times in 8 bytes, the others in 4.
struct DataOffsets {
  // Apart from size, wide and logWidth, the numbers are byte offsets from the start of the header.
  int size;
  bool wide;
  int logName, logWidth, mode, area, priv, historyType, period, units, format;
  int startTime, endTime, dataLength, filePointer, endEvNo;
};

// Rows are in the order of LayoutOf's results, so a new row needs a matching change there. The
// width of times shows in the gaps: startTime, endTime and dataLength sit at 250, 258 and 266 in
// layout 4, but at 250, 254 and 258 in layout 5, which is narrow again.
constexpr DataOffsets kDataOffsets[] = {
    // size wide  log  len  mode area priv htyp per  unit fmt  st   et   dl   fp   endev
    {224, false, 144, 32, 176, 180, 182, 184, 186, 190, 198, 202, 206, 210, 214, 218},  // 0-3
    {288, true, 160, 64, 224, 228, 230, 232, 234, 238, 246, 250, 258, 266, 270, 274},   // 4
    {272, false, 144, 80, 224, 228, 230, 232, 234, 238, 246, 250, 254, 258, 262, 266},  // 5
    {304, true, 160, 80, 240, 244, 246, 248, 250, 254, 262, 266, 274, 282, 286, 290},   // 6
};

struct FileOffsets {
  int size;
  bool wide;
  int nameWidth, id, fileType, version, startEvNo, logName, logWidth, mode, area, priv;
  int historyType, period, units, format, startTime, endTime, dataLength, filePointer, endEvNo;
};

// Indexed like kDataOffsets, but by the master's version. The name starts at offset 0, so only its
// width is listed.
constexpr FileOffsets kFileOffsets[] = {
    // size wide name  id  ftyp ver stev log len mode area priv htyp per unit fmt st   et   dl
    // fp  endev
    {240, false, 144, 144, 152, 154, 156, 160, 32,  192, 196,
     198, 200,   202, 206, 214, 218, 222, 226, 230, 234},  // 0-3
    {432, true, 272, 272, 280, 282, 284, 304, 64,  368, 372,
     374, 376,  378, 382, 390, 394, 402, 410, 414, 418},  // 4
    {288, false, 144, 144, 152, 154, 156, 160, 80,  240, 244,
     246, 248,   250, 254, 262, 266, 270, 274, 278, 282},  // 5
    {448, true, 272, 272, 280, 282, 284, 304, 80,  384, 388,
     390, 392,  394, 398, 406, 410, 418, 426, 430, 434},  // 6
};

// Gives the row in both offset tables: versions 0 to 3 share row 0, then 4, 5 and 6 give 1, 2 and
// 3. Callers must test for -1 before they index a table.
int LayoutOf(int version) {
  if (version >= 0 && version <= 3) return 0;
  if (version >= 4 && version <= 6) return version - 3;
  return -1;
}

// The fields a data header and a file header share, from the log name on, at
// the offsets of the layout `o`.
template <class Offsets, class Fields>
void PutLogFields(std::string& out, const Offsets& o, const Fields& f) {
  const int w = o.wide ? 8 : 4;
  PutText(out, o.logName, o.logWidth, f.LogName);
  PutInt(out, o.mode, 4, f.Mode);
  PutInt(out, o.area, 2, f.Area);
  PutInt(out, o.priv, 2, f.Priv);
  PutInt(out, o.historyType, 2, f.HistoryType);
  PutInt(out, o.period, 4, f.SamplePeriodRaw);
  PutText(out, o.units, 8, f.sEngUnits);
  PutInt(out, o.format, 4, f.Format);
  PutInt(out, o.startTime, w, f.StartTime);
  PutInt(out, o.endTime, w, f.EndTime);
  PutInt(out, o.dataLength, 4, f.DataLength);
  PutInt(out, o.filePointer, 4, f.FilePointer);
  PutInt(out, o.endEvNo, w, f.EndEvNo);
}

// Packs fixed-size records into one string without per-record allocation.
template <class T, class Fn>
std::string PackRecords(const std::vector<T>& items, std::size_t recordSize, Fn put) {
  // The full size is reserved at once, and p steps by recordSize whatever put writes, so put must
  // stay within one record. No items give an empty string.
  std::string out(items.size() * recordSize, '\0');
  char* p = out.data();
  for (const T& item : items) {
    put(p, item);
    p += recordSize;
  }
  return out;
}

}  // namespace

int HeaderSizeOf(int version) {
  const int i = LayoutOf(version);
  return i < 0 ? 224 : kDataOffsets[i].size;
}

std::string DataHeaderBytes(const DataHeaderFields& f) {
  const int i = LayoutOf(f.Version);
  std::string out(static_cast<std::size_t>(HeaderSizeOf(f.Version)), '\0');
  // The version word goes in before the layout test, so that a block of unknown version still
  // carries its number.
  PutInt(out, 138, 2, f.Version);
  if (i < 0) return out;
  const DataOffsets& o = kDataOffsets[i];
  const int w = o.wide ? 8 : 4;
  PutText(out, 0, 112, f.Title);
  PutFloat(out, 112, f.RawZero);
  PutFloat(out, 116, f.RawFull);
  PutFloat(out, 120, f.EngZero);
  PutFloat(out, 124, f.EngFull);
  PutText(out, 128, 8, f.ID);
  PutInt(out, 136, 2, f.FileType);
  // Event numbers start at 140 in every layout; with 8 bytes they end at 148, still ahead of the
  // wide layouts' log name at 160.
  PutInt(out, 140, w, f.StartEvNo);
  PutLogFields(out, o, f);
  return out;
}

std::string Samples2Bytes(const std::vector<int16_t>& values) {
  return PackRecords(values, 2, [](char* p, int16_t v) { Le(p, static_cast<uint16_t>(v), 2); });
}

std::string Samples8Bytes(const std::vector<double>& values) {
  return PackRecords(values, 8, [](char* p, double v) { Le(p, std::bit_cast<uint64_t>(v), 8); });
}

std::string Events12Bytes(const std::vector<EventSample12>& records) {
  return PackRecords(records, 12, [](char* p, const EventSample12& r) {
    Le(p, static_cast<uint32_t>(r.Value), 4);
    Le(p + 4, static_cast<uint32_t>(r.Seconds), 4);
    Le(p + 8, static_cast<uint32_t>(r.Millis), 4);
  });
}

std::string Events16Bytes(const std::vector<EventSample16>& records) {
  return PackRecords(records, 16, [](char* p, const EventSample16& r) {
    Le(p, std::bit_cast<uint64_t>(r.Value), 8);
    Le(p + 8, static_cast<uint64_t>(r.Ticks), 8);
  });
}

// The NA and GATED patterns are NaNs, so the bits must be taken over as they are; a numeric
// conversion would yield an ordinary large number.
double DoubleFromBits(uint64_t bits) { return std::bit_cast<double>(bits); }

int FileHeaderSizeOf(int masterVersion) {
  const int i = LayoutOf(masterVersion);
  return i < 0 ? 0 : kFileOffsets[i].size;
}

std::string MasterHeaderBytes(const MasterFields& f) {
  std::string out(176, '\0');
  PutText(out, 0, 128, f.Title);
  PutText(out, 128, 8, f.ID);
  PutInt(out, 136, 2, f.FileType);
  PutInt(out, 138, 2, f.Version);
  PutInt(out, 144, 4, f.Mode);
  PutInt(out, 148, 2, f.History);
  PutInt(out, 150, 2, f.nFiles);
  PutInt(out, 152, 2, f.NextFile);
  PutInt(out, 154, 2, f.AddOn);
  return out;
}

std::string MasterHeaderBytes(const clsHSTMaster& master) {
  if (master.Version < INT16_MIN || master.Version > INT16_MAX) RaiseError(kErrOverflow);
  // One resize both cuts and pads, and it works on a copy, so the loaded master keeps its texts.
  // As the result has exactly the field's width, PutText leaves no NULs behind it.
  const auto blankPadded = [](std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
  };
  MasterFields f;
  f.Title = blankPadded(master.Title, 128);
  f.ID = blankPadded(master.ID, 8);
  f.FileType = master.FileType;
  f.Version = static_cast<int16_t>(master.Version);
  f.Mode = master.Mode;
  f.History = master.History;
  f.nFiles = master.nFiles;
  f.NextFile = master.NextFile;
  f.AddOn = master.AddOn;
  return MasterHeaderBytes(f);
}

std::string FileHeaderBytes(const FileHeaderFields& f, int masterVersion) {
  // The layout follows masterVersion alone; f.Version is merely stored as a word and may differ
  // from it.
  const int i = LayoutOf(masterVersion);
  if (i < 0) return {};
  const FileOffsets& o = kFileOffsets[i];
  const int w = o.wide ? 8 : 4;
  std::string out(static_cast<std::size_t>(o.size), '\0');
  PutText(out, 0, o.nameWidth, f.Name);
  PutText(out, o.id, 8, f.ID);
  PutInt(out, o.fileType, 2, f.FileType);
  PutInt(out, o.version, 2, f.Version);
  PutInt(out, o.startEvNo, w, f.StartEvNo);
  PutLogFields(out, o, f);
  return out;
}

std::string HistoryFileBytes(const MasterFields& master,
                             const std::vector<FileHeaderFields>& headers) {
  std::string out = MasterHeaderBytes(master);
  // The records come from the list, not from nFiles or AddOn, so the counts in the master can
  // disagree with what follows. Three headers under a version 5 master give 176 + 3 * 288 = 1040
  // bytes.
  for (const auto& h : headers) out += FileHeaderBytes(h, master.Version);
  return out;
}

namespace {

std::string MakeTempFolder(const std::string& base) {
  std::string pattern = base + "/korvane-XXXXXX";
  // mkdtemp replaces the six X characters in place, so pattern holds the real path afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot create a temporary folder from " + pattern);
  }
  return pattern;
}

}  // namespace

TempDir::TempDir() : path_(MakeTempFolder(std::filesystem::temp_directory_path().string())) {}

TempDir::TempDir(const std::string& base) : path_(MakeTempFolder(base)) {}

TempDir::~TempDir() {
  // With an error code, remove_all reports a failed removal without throwing a filesystem error
  // out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::PathOf(const std::string& name) const { return path_ + "/" + name; }

std::string TempDir::Write(const std::string& name, const std::string& bytes) const {
  const std::string path = PathOf(name);
  if (!WriteFileBytes(path, bytes)) throw std::runtime_error("cannot write " + path);
  return path;
}

// Plain system calls: the robustness checks read files thousands of times a
// second and count the descriptors open around each call.
bool ReadFileBytes(const std::string& path, std::string& bytes) {
  bytes.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[65536];
  ssize_t got;
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
    bytes.append(buffer, static_cast<std::size_t>(got));
  ::close(fd);
  // The loop ends on 0 at the end of the file and on -1 on an error; after an error, bytes keeps
  // what was read until then.
  return got == 0;
}

std::string ReadFileBytes(const std::string& path) {
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) throw std::runtime_error("cannot read " + path);
  return bytes;
}

bool WriteFileBytes(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write may take fewer bytes than offered, so the loop goes on from done.
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put <= 0) break;
    done += static_cast<std::size_t>(put);
  }
  // close stands first so that the descriptor is released even after a short write, and its own
  // failure counts too.
  return ::close(fd) == 0 && done == bytes.size();
}

bool RewriteFileBytes(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  struct stat st {};
  // Writing at an offset and cutting to length need a regular file.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return WriteFileBytes(path, bytes);
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (put <= 0) break;
    done += static_cast<std::size_t>(put);
  }
  // The cut comes only after every byte is written. With 60 new bytes over an old file of 100,
  // bytes 0 to 59 are replaced and the cut drops the other 40; empty input skips the loop and cuts
  // to zero. A failure partway can leave new bytes followed by old ones.
  const bool cut = done == bytes.size() && ::ftruncate(fd, static_cast<off_t>(done)) == 0;
  return ::close(fd) == 0 && cut;
}

bool FileHoldsBytes(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[65536];
  std::size_t at = 0;
  bool same = true;
  ssize_t got;
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
    const auto n = static_cast<std::size_t>(got);
    // at never passes bytes.size(), so the subtraction cannot wrap, and testing the length first
    // keeps memcmp inside bytes when the file is longer.
    if (n > bytes.size() - at || std::memcmp(buffer, bytes.data() + at, n) != 0) {
      same = false;
      break;
    }
    at += n;
  }
  ::close(fd);
  // The last test catches a file that matches but ends early.
  return same && got == 0 && at == bytes.size();
}

}  // namespace trendwriter
