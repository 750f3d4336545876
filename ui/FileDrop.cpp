/*
 * Turns the data of a drop into paths and picks the first one that is a regular file. The raw URI
 * list has priority; Qt's parsed URLs serve only when that format is absent.
 */
#include "FileDrop.h"

#include <QByteArray>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <filesystem>
#include <system_error>

namespace {

constexpr const char* kUriListType = "text/uri-list";

// "file:///path" or "file://localhost/path" -> "/path" (still percent-encoded).
std::optional<QByteArray> LocalPathPart(const QByteArray& uri) {
  static const QByteArray scheme = QByteArrayLiteral("file://");
  if (!uri.toLower().startsWith(scheme)) return std::nullopt;
  QByteArray rest = uri.mid(scheme.size());
  // Nine characters go, not ten, so the slash stays: "localhost/a%20b" becomes "/a%20b".
  if (rest.toLower().startsWith("localhost/")) rest = rest.mid(9);
  if (!rest.startsWith('/')) return std::nullopt;  // another host's file
  return rest;
}

}  // namespace

std::vector<std::string> DroppedLocalPaths(const QMimeData& data) {
  std::vector<std::string> paths;
  if (data.hasFormat(QString::fromLatin1(kUriListType))) {
    // One URI per line, lines starting with "#" are comments (RFC 2483).
    for (QByteArray line : data.data(QString::fromLatin1(kUriListType)).split('\n')) {
      // Trimming also removes the CR that is left when lines end in CR LF.
      line = line.trimmed();
      if (line.isEmpty() || line.startsWith('#')) continue;
      if (const auto path = LocalPathPart(line)) {
        paths.push_back(QByteArray::fromPercentEncoding(*path).toStdString());
      }
    }
    // Returned even when empty: a list of remote files does not fall through to the URLs.
    return paths;
  }
  // A source that gives URLs without a URI list.
  for (const QUrl& url : data.urls()) {
    if (url.isLocalFile()) paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
  }
  return paths;
}

std::optional<std::string> FirstRegularFile(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    std::error_code error;
    // With the error code, a path that cannot be examined counts as no match instead of throwing.
    if (std::filesystem::is_regular_file(std::filesystem::path(path), error)) return path;
  }
  return std::nullopt;
}
