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

// True when the path, taken as a pattern ("*" and "?" match), names at least
// one regular file. Folders do not count; the empty path never exists. A file
// whose name itself holds pattern characters is found under that name; a
// backslash is an ordinary name character.
bool FileExists(const std::string& path);

// Deletes the file; true when it was deleted. Shows nothing.
bool RemoveFile(const std::string& path);
