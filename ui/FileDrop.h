#pragma once

#include <optional>
#include <string>
#include <vector>

class QMimeData;

// The local files a drag carries, as path bytes. They are read from the
// drag's URI list itself, percent-decoded byte for byte, so that a name that is
// not valid UTF-8 arrives as the file system spells it (a decoded URL would
// have replaced its bytes). Entries that are not local files are left out.
std::vector<std::string> DroppedLocalPaths(const QMimeData& data);

// The first of the paths that names a regular file (a link to one counts);
// folders and anything else are passed over.
std::optional<std::string> FirstRegularFile(const std::vector<std::string>& paths);
