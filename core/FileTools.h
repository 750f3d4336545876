#pragma once

#include <string>
#include <string_view>

// The folder separator of this platform.
#ifdef _WIN32
inline constexpr std::string_view kPathSeparators = "\\/";
#else
inline constexpr std::string_view kPathSeparators = "/";
#endif

// The text after the last "." of the whole path (even when that dot lies in a
// folder name); empty when the path has no dot.
std::string FileExtension(std::string_view path);

// The path without its extension, when the last "." lies after the last folder
// separator (or the path has a dot and no separator); otherwise the whole path.
std::string StripExtension(std::string_view path);

// The path's last part, after its last folder separator (the whole path when
// it has none).
std::string FileNameOf(std::string_view path);

// The folder that holds the path: the part before its last folder separator,
// "/" for a file at the root, "." when the path has no separator.
std::string FolderOf(std::string_view path);

// True when the path, taken as a pattern ("*" and "?" match), names at least
// one regular file. Folders do not count; the empty path never exists. A file
// whose name itself holds pattern characters is found under that name; a
// backslash is an ordinary name character.
bool FileExists(const std::string& path);

// 0 when a new file can be created at path as far as its folder goes (the
// folder exists and lets this user write into it, on a writable file system);
// otherwise the error number that creating it would fail with: 70 for a folder
// that refuses writing, 53 for a missing folder. Creates nothing.
int NewFileRefusal(const std::string& path);

// Deletes the file; true when it was deleted. Shows nothing.
bool RemoveFile(const std::string& path);
