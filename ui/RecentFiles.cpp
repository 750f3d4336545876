#include "RecentFiles.h"

#include <QAction>
#include <QMenu>
#include <QSettings>
#include <QVariant>
#include <algorithm>

#include "FileNames.h"

void RecentFiles::Load(QSettings& settings) {
  paths_.clear();
  const QVariantList stored = settings.value(QString::fromLatin1(kSettingsKey)).toList();
  for (const QVariant& item : stored) {
    const std::string path = item.toByteArray().toStdString();
    if (path.empty() || std::find(paths_.begin(), paths_.end(), path) != paths_.end()) continue;
    paths_.push_back(path);
    if (paths_.size() == kLimit) break;
  }
}

void RecentFiles::Save(QSettings& settings) const {
  QVariantList stored;
  for (const std::string& path : paths_) stored.push_back(QByteArray::fromStdString(path));
  settings.setValue(QString::fromLatin1(kSettingsKey), stored);
}

void RecentFiles::Add(const std::string& path) {
  if (path.empty()) return;
  Remove(path);
  paths_.insert(paths_.begin(), path);
  if (paths_.size() > kLimit) paths_.resize(kLimit);
}

void RecentFiles::Remove(const std::string& path) {
  paths_.erase(std::remove(paths_.begin(), paths_.end(), path), paths_.end());
}

void RecentFiles::FillMenu(QMenu& menu,
                           const std::function<void(const std::string&)>& open) const {
  menu.clear();
  if (paths_.empty()) {
    menu.addAction(QStringLiteral("No recent files"))->setEnabled(false);
    return;
  }
  int number = 1;
  for (const std::string& path : paths_) {
    QString text = PathDisplayText(path);
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));  // a name's "&" is no access key
    QAction* action = menu.addAction(QStringLiteral("&%1  %2").arg(number++).arg(text));
    QObject::connect(action, &QAction::triggered, &menu, [open, path] { open(path); });
  }
}
