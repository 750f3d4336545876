#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
// True when the name, taken as it stands (never as a pattern), is a regular
// file or a link to one. The names the program derives itself are tested so.
bool RegularFileExists(const std::string& path);

// RegularFileExists for many names in one folder, the folder's path walked
// once rather than for each name (a history file announces up to 32,767 data
// files beside it). Holds one descriptor of the folder while it lives; when
// that cannot be had, each name is looked up by its whole path.
//
// A name the folder does not hold costs the most to look up (file systems in
// memory keep no record of a missing name). After a few names found missing
// the folder's names are read once, when there are not too many of them and
// all are plain (ASCII); from then on a plain name (letters, digits, ".", "_",
// "-") that no name of the folder matches, letters in any case, is missing
// without a lookup of its own. Any other name is looked up as before, so the
// answers are those of RegularFileExists also where the file system matches
// names in any case.
class FolderLookup {
 public:
  explicit FolderLookup(const std::string& folder);
  ~FolderLookup();
  FolderLookup(const FolderLookup&) = delete;
  FolderLookup& operator=(const FolderLookup&) = delete;
  // Whether folder/name is a regular file or a link to one; name holds no
  // folder separator.
  bool RegularFileExists(const std::string& name);

  // Names found missing before the folder's names are read, and the most
  // names a folder may hold for them to be read.
  static constexpr int kMissesBeforeListing = 4;
  static constexpr std::size_t kMostListedNames = 4096;

 private:
  void ReadNames();
  bool Listed(std::string_view name) const;

  std::string folder_;
  int fd_ = -1;
  int misses_ = 0;
  bool namesRead_ = false;  // the folder's names are read and usable
  std::string names_;       // those names, lower-case, each ended by '/'
  std::vector<std::string_view> sorted_;
};

// Deletes the file; true when it was deleted. Shows nothing.
bool RemoveFile(const std::string& path);

// The message for a file the user named that is not there: "File does not
// exist:" and the path, or "File name too long: " when no file could have it.
std::string MissingFileMessage(const std::string& path);
// Its text without the path: "File does not exist" or "File name too long".
std::string MissingFileReason(const std::string& path);

// The names in a folder (not "." and ".."), sorted by their bytes, with
// whether each leads to a folder or a regular file (links followed). Empty
// when the folder cannot be read.
struct FolderEntry {
  std::string name;
  bool isFolder = false;
  bool isFile = false;
};
std::vector<FolderEntry> FolderEntries(const std::string& folder);
// True when the path leads to a folder.
bool IsFolder(const std::string& path);

// What stands at a path now, looked at without opening anything. The name
// itself decides whether it exists (a dangling link exists); kind, device and
// inode describe what the name leads to.
struct PathState {
  enum class Kind { Missing, RegularFile, Folder, Pipe, Device, Socket, Other };
  bool exists = false;  // the name is taken, perhaps by a dangling link
  bool isLink = false;
  Kind kind = Kind::Missing;               // of what the name leads to
  uint64_t nameDevice = 0, nameInode = 0;  // of the name itself (a link is not followed)
  uint64_t device = 0, inode = 0;          // of what it leads to; 0 when Missing
  int error = 0;  // errno when the name could not be looked at at all (ENAMETOOLONG, ...)
};
PathState InspectPath(const std::string& path);

// Where a file written under `path` would land if the name were opened: links
// at the path followed, a dangling one included, and the folder made
// canonical. Empty when that cannot be worked out (a folder on the way is
// missing, links in a loop).
std::string ResolvedPath(const std::string& path);

// Opens /dev/null on each of the standard descriptors 0, 1 and 2 that is
// closed, so that no file the program opens later can take its number (and
// get the messages meant for standard error). Standard input is opened for
// writing only and the other two for reading only, so that using one still
// fails as using a closed descriptor does.
void EnsureStandardDescriptors();
