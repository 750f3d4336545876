/*
 * Converts between path bytes and shown text, keeping the original bytes wherever decoding might
 * lose them.
 */
#include "FileNames.h"

#include <QFile>
#include <QLineEdit>

#include "MessageSink.h"

QString PathDisplayText(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path));
}

QString WindowTitleFor(const std::string& openPath) {
  QString title = QString::fromLatin1(kAppTitle);
  const std::size_t slash = openPath.find_last_of('/');
  // Without a slash the whole path is the name; a path ending in one leaves the plain title.
  const std::string name = slash == std::string::npos ? openPath : openPath.substr(slash + 1);
  if (name.empty()) return title;
  return PathDisplayText(name) + QStringLiteral(" \u2014 ") + title;
}

void FileBoxPath::Set(QLineEdit& box, const std::string& path) {
  bytes_ = path;
  box.setText(PathDisplayText(path));
}

std::string FileBoxPath::Get(const QLineEdit& box) const {
  const QString text = box.text();
  // Comparing texts detects edits without a signal; retyping the same text also yields the
  // original bytes.
  if (!bytes_.empty() && text == PathDisplayText(bytes_)) return bytes_;
  return QFile::encodeName(text).toStdString();
}
