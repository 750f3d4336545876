#include "EnvelopeCache.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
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

uint64_t Checksum(std::string_view bytes) {
  uint64_t h = 0xcbf29ce484222325ULL;  // FNV-1a
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  return h;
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

std::optional<std::string> EnvelopeCache::Load(const FileIdentity& file) const {
  if (folder_.empty()) return std::nullopt;
  const std::string path = EntryPath(file);
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const EntryKey key = KeyOf(file);
  if (bytes.size() < sizeof key + sizeof(uint64_t)) return std::nullopt;
  if (std::memcmp(bytes.data(), &key, sizeof key) != 0) return std::nullopt;
  const std::string_view checked(bytes.data(), bytes.size() - sizeof(uint64_t));
  uint64_t stored = 0;
  std::memcpy(&stored, bytes.data() + checked.size(), sizeof stored);
  if (stored != Checksum(checked)) return std::nullopt;
  ::utimensat(AT_FDCWD, path.c_str(), nullptr, 0);  // used now: the last to go
  return bytes.substr(sizeof key, checked.size() - sizeof key);
}

void EnvelopeCache::Store(const FileIdentity& file, const std::string& body) const {
  if (folder_.empty()) return;
  try {
    std::error_code error;
    fs::create_directories(folder_, error);
    const EntryKey key = KeyOf(file);
    std::string bytes(reinterpret_cast<const char*>(&key), sizeof key);
    bytes += body;
    const uint64_t sum = Checksum(bytes);
    bytes.append(reinterpret_cast<const char*>(&sum), sizeof sum);
    OutputFile out(EntryPath(file), ReplaceRule::ReplaceAgreed);
    out.Text().Write(bytes);
    out.Commit();
    Trim();
  } catch (...) {
    // A cache that cannot be written is not used; the summary stands as built.
  }
}

// Entries by the time they were last used, oldest first, removed until the
// folder is within its size.
void EnvelopeCache::Trim() const {
  struct Entry {
    fs::path path;
    int64_t size;
    fs::file_time_type used;
  };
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
}
