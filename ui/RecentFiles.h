#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

class QMenu;
class QSettings;

// The files opened last, most recent first, without duplicates, at most
// kLimit of them. Kept in the settings as bytes ("RecentFiles", beside
// "LastFile"), so names that are not UTF-8 come back unchanged.
class RecentFiles {
 public:
  static constexpr std::size_t kLimit = 8;
  static constexpr const char* kSettingsKey = "RecentFiles";

  // Reads and writes the list in the settings' current section.
  void Load(QSettings& settings);
  void Save(QSettings& settings) const;

  // Puts the path first, dropping an earlier entry of the same path and the
  // oldest one beyond the limit.
  void Add(const std::string& path);
  void Remove(const std::string& path);
  const std::vector<std::string>& Paths() const { return paths_; }

  // Replaces the menu's entries by one per file (numbered, its full path) that
  // calls `open` with the path; "No recent files" when empty.
  void FillMenu(QMenu& menu, const std::function<void(const std::string&)>& open) const;

 private:
  std::vector<std::string> paths_;
};
