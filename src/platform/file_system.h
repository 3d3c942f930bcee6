// Files and folders as the core sees them: listings, metadata, identity, reads and a whole-file
// replace. Paths are Windows path texts (UTF-8, drive letters, '\' or '/'), whatever the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/io_error.h"

namespace kelpa::platform {

// File attribute and reparse bits exactly as Windows reports them, so the core applies one rule.
inline constexpr uint32_t kAttrDirectory = 0x10;
inline constexpr uint32_t kAttrReparsePoint = 0x400;
inline constexpr uint32_t kReparseTagNameSurrogate = 0x20000000;
inline constexpr uint32_t kReparseTagSymlink = 0xA000000C;
inline constexpr uint32_t kReparseTagMountPoint = 0xA0000003;

// GetDriveTypeW's answers.
enum class DriveType : uint32_t {
  Unknown = 0,
  NoRootDir = 1,
  Removable = 2,
  Fixed = 3,
  Remote = 4,
  CdRom = 5,
  RamDisk = 6,
};

// What a path really names: the volume and the file's number on it (device and inode on the POSIX
// stand-in). Two spellings, links or hard links of one file or folder have equal ids.
struct FileId {
  uint64_t volume = 0;
  uint64_t index = 0;
  bool operator==(const FileId&) const = default;
};

// What the system reports of one file or folder, from a metadata read and a listing entry alike.
struct FileMeta {
  uint32_t attributes = 0;
  uint32_t reparse_tag = 0;  // meaningful only with kAttrReparsePoint
  uint64_t length = 0;
  uint64_t atime = 0;  // seconds since 1970, 0 for earlier
  uint64_t mtime = 0;
  // The same time at the file system's own precision (nanoseconds; 100 ns steps on Windows), 0 for
  // earlier than 1970.
  uint64_t mtime_ns = 0;
  // Bytes allocated on disk when the call already knows them (the POSIX stand-in does); when
  // absent the size-on-disk rule asks FileSystem::compressed_size.
  std::optional<uint64_t> allocated;
  // Names the file has (hard links), where the call tells; a removal frees a file's bytes only
  // with its last one.
  uint32_t links = 1;
  // Its identity, where the call already tells it (the POSIX stand-in's does; Windows' find-file
  // data does not), so that files with several names are told apart without a read of their own.
  std::optional<FileId> id;

  bool is_directory() const { return attributes & kAttrDirectory; }
  // Any name-surrogate reparse point: a symbolic link, a junction, a mount point.
  bool is_name_surrogate() const {
    return (attributes & kAttrReparsePoint) && (reparse_tag & kReparseTagNameSurrogate);
  }
  // A junction or a volume mount point; on the POSIX stand-in a folder of another mount than its
  // parent's. It leads to another place and is never entered, moved or removed through.
  bool is_mount_point() const { return (attributes & kAttrReparsePoint) && reparse_tag == kReparseTagMountPoint; }
};

// One entry of a folder listing, as the find-file functions report it: no second metadata read.
struct DirEntry : FileMeta {
  std::string name;
};

// A regular file opened for reading from its start.
class ReadableFile {
 public:
  virtual ~ReadableFile() = default;
  // Bytes read into buffer (at most size), 0 at the end of the file.
  virtual Expected<size_t, IoError> read(char* buffer, size_t size) = 0;
};

// The rest of an opened file when it holds at most `max_bytes`; a longer file is an error, told
// before anything is read when the host knows the length, and never read past the bound.
Expected<std::string, IoError> read_whole(ReadableFile& file, size_t max_bytes);

// `name` is one entry's name: not empty, no separator, no NUL, not "." or "..".
bool is_one_name(std::string_view name);

// A folder a listing still holds open, for its caller to read a file it met there by name without
// the folder's path being looked up again from the drive down.
class OpenFolder {
 public:
  virtual ~OpenFolder() = default;
  // The folder's entry `name` read as FileSystem::read_file reads a path; an error for what is not
  // one name (is_one_name), which would reach outside the folder or name the folder itself.
  virtual Expected<std::string, IoError> read_file(std::string_view name, size_t max_bytes) const = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Calls visit once per entry ("." and ".." left out); the error when the folder cannot be opened
  // for listing (refused, missing, not a folder), so a walker can count what it could not read.
  virtual std::optional<IoError> list_dir(std::string_view path,
                                          const std::function<void(const DirEntry&)>& visit) const = 0;
  // The same listing, then `listed` with the folder still open, when it could be listed. The
  // default reads by the folder's path.
  virtual std::optional<IoError> list_dir_open(std::string_view path, const std::function<void(const DirEntry&)>& visit,
                                               const std::function<void(const OpenFolder&)>& listed) const;
  virtual Expected<FileMeta, IoError> metadata(std::string_view path, bool follow_links) const = 0;
  // GetCompressedFileSizeW: the bytes the file occupies.
  virtual Expected<uint64_t, IoError> compressed_size(std::string_view path) const = 0;
  virtual Expected<std::string, IoError> read_link(std::string_view path) const = 0;
  // The whole content of a regular file that holds at most `max_bytes`, opened through open_read:
  // what is not a regular file, and a longer file, is an error, so no read waits on a pipe or a
  // device or holds more than the bound its caller names.
  Expected<std::string, IoError> read_file(std::string_view path, size_t max_bytes) const;
  // false only when the system reports the file or its path as not found; the error when it cannot
  // tell (access denied and the like), so callers never judge a path gone on a failed check. Every
  // host overrides it; the default never judges.
  virtual Expected<bool, IoError> path_exists(std::string_view) const { return not_available(); }
  // Where an existing entry really lies, every link on the way and the entry itself followed, as
  // a Windows path text. Every host overrides it; the default never tells.
  virtual Expected<std::string, IoError> real_location(std::string_view) const { return not_available(); }
  // Writes the bytes to a fresh file beside `path`, then renames it over `path`: a link standing
  // at that name is replaced, never written through, and no reader sees half a file. Every host
  // overrides it; the default writes nothing.
  [[nodiscard]] virtual std::optional<IoError> replace_file(std::string_view, std::string_view) const {
    return not_available();
  }
  // Whether two names that differ only in letter case name two entries, as on this host's disks.
  virtual bool case_sensitive() const { return false; }
  // GetDriveTypeW always answers: NoRootDir is its word for a root that is not there.
  virtual DriveType drive_type(std::string_view root) const = 0;
  // The identity of what the path names, links followed. Every host overrides it; the default
  // knows no identity.
  virtual Expected<FileId, IoError> file_id(std::string_view) const { return not_available(); }
  // The file opened for reading; an error also for what is not a regular file (a pipe or device put
  // there since it was listed never blocks a reader). Every host overrides it.
  virtual Expected<std::unique_ptr<ReadableFile>, IoError> open_read(std::string_view) const { return not_available(); }
};

}  // namespace kelpa::platform
