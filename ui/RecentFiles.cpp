/*
 * Keeps recently opened paths in memory as raw bytes, newest first, and copies them to and from a
 * settings array. Add and Remove change only the list in memory, so Save must run for a change to
 * last, and FillMenu again for a menu to show it.
 */
#include "RecentFiles.h"

#include <QAction>
#include <QMenu>
#include <QSettings>
#include <algorithm>

#include "FileNames.h"

void RecentFiles::Load(QSettings& settings) {
  paths_.clear();
  const int stored = settings.beginReadArray(QString::fromLatin1(kSettingsKey));
  // The limit counts entries kept, so skipped empty or repeated ones use up no place.
  for (int i = 0; i < stored && paths_.size() < kLimit; ++i) {
    settings.setArrayIndex(i);
    const std::string path = settings.value(QStringLiteral("Path")).toByteArray().toStdString();
    if (path.empty() || std::find(paths_.begin(), paths_.end(), path) != paths_.end()) continue;
    paths_.push_back(path);
  }
  settings.endArray();
}

// One entry per file ("RecentFiles\1\Path=@ByteArray(/path)"), readable in the
// settings file; the old entries go first, so none outlives a shorter list.
void RecentFiles::Save(QSettings& settings) const {
  settings.remove(QString::fromLatin1(kSettingsKey));
  settings.beginWriteArray(QString::fromLatin1(kSettingsKey), static_cast<int>(paths_.size()));
  for (std::size_t i = 0; i < paths_.size(); ++i) {
    settings.setArrayIndex(static_cast<int>(i));
    settings.setValue(QStringLiteral("Path"), QByteArray::fromStdString(paths_[i]));
  }
  settings.endArray();
}

void RecentFiles::Add(const std::string& path) {
  if (path.empty()) return;
  // Taking the path out first lets a known file move to the front of a full list without pushing
  // another off: 8 entries become 7, then 8 again.
  Remove(path);
  paths_.insert(paths_.begin(), path);
  if (paths_.size() > kLimit) paths_.resize(kLimit);
}

void RecentFiles::Remove(const std::string& path) {
  paths_.erase(std::remove(paths_.begin(), paths_.end(), path), paths_.end());
}

void RecentFiles::FillMenu(QMenu& menu, const std::function<void(const std::string&)>& open) const {
  menu.clear();
  if (paths_.empty()) {
    menu.addAction(QStringLiteral("No recent files"))->setEnabled(false);
    return;
  }
  int number = 1;
  for (const std::string& path : paths_) {
    QString text = PathDisplayText(path);
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));  // a name's "&" is no access key
    // The number goes in first, so a "%1" within a path stays plain text.
    QAction* action = menu.addAction(QStringLiteral("&%1  %2").arg(number++).arg(text));
    // The action holds its own copies of path and function, so later changes to the list do not
    // reach it.
    QObject::connect(action, &QAction::triggered, &menu, [open, path] { open(path); });
  }
}
