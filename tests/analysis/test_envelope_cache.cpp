#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "EnvelopeCache.h"
#include "TrendWriter.h"

namespace {

// The checksum finds an entry damaged anywhere in its body or cut short by a
// byte, and the key another file's; the intact entry gives its body back.
TEST(EnvelopeCache, AnEntryChangedInAnyByteOrCutShortIsNotTaken) {
  trendwriter::TempDir dir;
  const EnvelopeCache cache(dir.PathOf("cache"));
  const FileIdentity file{1, 2, 3000, 4'000'000'005};
  std::string body;
  for (int i = 0; i < 1000; ++i) body += static_cast<char>(i * 7 % 251);
  cache.Store(file, body);
  const std::string entry = cache.EntryPath(file);
  const std::string kept = trendwriter::ReadFileBytes(entry);
  ASSERT_EQ(cache.Load(file), body);

  FileIdentity other = file;
  other.modifiedNs += 1;
  EXPECT_EQ(cache.Load(other), std::nullopt) << "another file's entry";
  // Bytes of the key, of the body (its words and its tail) and of the checksum.
  for (const std::size_t at : {std::size_t{9}, std::size_t{48}, std::size_t{500}, kept.size() - 12,
                               kept.size() - 9, kept.size() - 1}) {
    std::string damaged = kept;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x10);
    trendwriter::WriteFileBytes(entry, damaged);
    EXPECT_EQ(cache.Load(file), std::nullopt) << "byte " << at << " changed";
  }
  trendwriter::WriteFileBytes(entry, kept.substr(0, kept.size() - 1));
  EXPECT_EQ(cache.Load(file), std::nullopt) << "cut short";
  trendwriter::WriteFileBytes(entry, kept);
  EXPECT_EQ(cache.Load(file), body);
}

}  // namespace

namespace {

// Trim removes the least recently used entries, a hit counting as a use, until
// the folder is within its size.
TEST(EnvelopeCache, TrimRemovesTheLeastRecentlyUsedEntriesFirst) {
  trendwriter::TempDir dir;
  const std::string body(1000, 'x');
  const EnvelopeCache cache(dir.PathOf("cache"), 2500);
  const FileIdentity files[3] = {{1, 1, 1, 1}, {1, 2, 1, 1}, {1, 3, 1, 1}};
  for (int i = 0; i < 3; ++i) {
    cache.Store(files[i], body);
    // Stored a minute apart, the first the oldest.
    const std::filesystem::path entry = cache.EntryPath(files[i]);
    std::filesystem::last_write_time(
        entry, std::filesystem::last_write_time(entry) - std::chrono::minutes(3 - i));
  }
  ASSERT_TRUE(cache.Load(files[0]));  // the oldest used now: the second goes first
  cache.Trim();
  EXPECT_TRUE(std::filesystem::exists(cache.EntryPath(files[0])));
  EXPECT_FALSE(std::filesystem::exists(cache.EntryPath(files[1])));
  EXPECT_TRUE(std::filesystem::exists(cache.EntryPath(files[2])));
}

}  // namespace
