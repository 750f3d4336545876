#include "EnvelopeCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "OutputFile.h"

namespace fs = std::filesystem;

namespace {

constexpr char kMagic[8] = {'K', 'V', 'E', 'N', 'V', 'S', 'U', 'M'};
constexpr std::string_view kEntryExtension = ".kvsum";

// The key of an entry as it heads the entry's bytes.
struct EntryKey {
  char magic[8];
  uint32_t version;
  uint32_t reserved;
  uint64_t device, inode;
  int64_t size, modifiedNs;
};

EntryKey KeyOf(const FileIdentity& file) {
  EntryKey key{};
  std::memcpy(key.magic, kMagic, sizeof kMagic);
  key.version = EnvelopeCache::kFormatVersion;
  key.device = file.device;
  key.inode = file.inode;
  key.size = file.size;
  key.modifiedNs = file.modifiedNs;
  return key;
}

// A checksum of an entry's body, which finds it cut or damaged: four lanes of
// 64-bit words, each word taken in by a step that is one to one for a given
// word (so a changed word always changes its lane), the tail bytes last and
// the length with the lanes. It runs at several bytes a cycle, so that
// checking the entry of a large file costs little of a reopen.
uint64_t Checksum(std::string_view bytes) {
  constexpr uint64_t kOdd = 0x9E3779B97F4A7C15ULL;
  const auto mix = [](uint64_t h, uint64_t w) {
    h = (h ^ w) * kOdd;
    return h ^ (h >> 29);
  };
  uint64_t lanes[4] = {1, 2, 3, 4};
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    for (int l = 0; l < 4; ++l) {
      uint64_t w;
      std::memcpy(&w, bytes.data() + i + 8 * l, 8);
      lanes[l] = mix(lanes[l], w);
    }
  }
  for (; i < n; ++i) lanes[0] = mix(lanes[0], static_cast<unsigned char>(bytes[i]));
  uint64_t h = n;
  for (const uint64_t lane : lanes) h = mix(h, lane);
  return h;
}

// Reads size bytes at offset; false when the file holds fewer.
bool ReadFully(int fd, void* buffer, std::size_t size, off_t offset) {
  auto* out = static_cast<char*>(buffer);
  while (size > 0) {
    const ssize_t got = ::pread(fd, out, size, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    out += got;
    size -= static_cast<std::size_t>(got);
    offset += got;
  }
  return true;
}

}  // namespace

std::string DefaultEnvelopeCacheFolder() {
  const char* off = std::getenv("KORVANE_CACHE");
  if (off && std::string_view(off) == "off") return {};
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/korvane";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.cache/korvane";
  return {};
}

std::string EnvelopeCache::EntryPath(const FileIdentity& file) const {
  return folder_ + "/" + std::to_string(file.device) + "-" + std::to_string(file.inode) + "-v" +
         std::to_string(kFormatVersion) + std::string(kEntryExtension);
}

// An entry: its key, the body, and the body's checksum. The key is compared
// whole; the body is read with one read into its place and then checked.
std::optional<std::string> EnvelopeCache::Load(const FileIdentity& file) const {
  if (folder_.empty()) return std::nullopt;
  const std::string path = EntryPath(file);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> body;
  struct stat st {};
  const EntryKey key = KeyOf(file);
  EntryKey stored{};
  uint64_t sum = 0;
  if (::fstat(fd, &st) == 0 && st.st_size >= static_cast<off_t>(sizeof key + sizeof sum) &&
      ReadFully(fd, &stored, sizeof stored, 0) && std::memcmp(&stored, &key, sizeof key) == 0) {
    body.emplace(static_cast<std::size_t>(st.st_size) - sizeof key - sizeof sum, '\0');
    if (!ReadFully(fd, body->data(), body->size(), sizeof key) ||
        !ReadFully(fd, &sum, sizeof sum, static_cast<off_t>(sizeof key + body->size())) ||
        sum != Checksum(*body)) {
      body.reset();
    }
  }
  ::close(fd);
  if (body) ::utimensat(AT_FDCWD, path.c_str(), nullptr, 0);  // used now: the last to go
  return body;
}

void EnvelopeCache::Store(const FileIdentity& file, const std::string& body) const {
  if (folder_.empty()) return;
  try {
    std::error_code error;
    fs::create_directories(folder_, error);
    const EntryKey key = KeyOf(file);
    const uint64_t sum = Checksum(body);
    OutputFile out(EntryPath(file), ReplaceRule::ReplaceAgreed);
    out.Text().Write(std::string_view(reinterpret_cast<const char*>(&key), sizeof key));
    out.Text().Write(body);
    out.Text().Write(std::string_view(reinterpret_cast<const char*>(&sum), sizeof sum));
    out.Commit();
  } catch (...) {
    // A cache that cannot be written is not used; the summary stands as built.
  }
}

// Entries by the time they were last used, oldest first, removed until the
// folder is within its size.
void EnvelopeCache::Trim() const {
  if (folder_.empty()) return;
  struct Entry {
    fs::path path;
    int64_t size;
    fs::file_time_type used;
  };
  try {
    std::vector<Entry> entries;
    int64_t total = 0;
    std::error_code error;
    for (const fs::directory_entry& e : fs::directory_iterator(folder_, error)) {
      if (e.path().extension() != kEntryExtension || !e.is_regular_file(error)) continue;
      const auto size = static_cast<int64_t>(e.file_size(error));
      entries.push_back({e.path(), size, e.last_write_time(error)});
      total += size;
    }
    if (total <= maxBytes_) return;
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.used < b.used; });
    for (const Entry& e : entries) {
      if (total <= maxBytes_) break;
      if (fs::remove(e.path, error)) total -= e.size;
    }
  } catch (...) {
    // A folder that cannot be read is left as it is.
  }
}
