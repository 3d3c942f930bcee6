// The operating-system boundary. Everything the core needs of the OS is one of these small
// interfaces; each host (win32/, posix/) implements them and a test can build its own. Paths here
// are Windows path texts (UTF-8, drive letters, '\' or '/'), whatever the host.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// One entry of a folder listing, as the find-file functions report it: no second metadata read.
struct DirEntry {
  std::string name;
  uint32_t attributes = 0;
  uint32_t reparse_tag = 0;  // meaningful only with kAttrReparsePoint
  uint64_t length = 0;
  uint64_t atime = 0;  // seconds since 1970, 0 for earlier
  uint64_t mtime = 0;
  // Bytes allocated on disk when the listing already knows them (the POSIX stand-in does); when
  // absent the size-on-disk rule asks FileSystem::compressed_size.
  std::optional<uint64_t> allocated;

  bool is_directory() const { return attributes & kAttrDirectory; }
  bool is_name_surrogate() const {
    return (attributes & kAttrReparsePoint) && (reparse_tag & kReparseTagNameSurrogate);
  }
};

struct FileMeta {
  uint32_t attributes = 0;
  uint32_t reparse_tag = 0;
  uint64_t length = 0;
  uint64_t atime = 0;
  uint64_t mtime = 0;
  std::optional<uint64_t> allocated;

  bool is_directory() const { return attributes & kAttrDirectory; }
  bool is_symlink() const {
    return (attributes & kAttrReparsePoint) && (reparse_tag & kReparseTagNameSurrogate);
  }
};

class Environment {
 public:
  virtual ~Environment() = default;
  // nullopt when the variable is unset or its value is not valid text; "" when set but empty.
  virtual std::optional<std::string> var(std::string_view name) const = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Calls visit once per entry ("." and ".." left out); false when the folder cannot be listed.
  virtual bool list_dir(std::string_view path, const std::function<void(const DirEntry&)>& visit) const = 0;
  virtual std::optional<FileMeta> metadata(std::string_view path, bool follow_links) const = 0;
  // GetCompressedFileSizeW: the bytes the file occupies; nullopt when the call fails.
  virtual std::optional<uint64_t> compressed_size(std::string_view path) const = 0;
  virtual std::optional<std::string> read_link(std::string_view path) const = 0;
  // The whole content of a file; nullopt when it cannot be opened or read. Every host overrides
  // it; the default (nothing readable) only spares test doubles that never read files.
  virtual std::optional<std::string> read_file(std::string_view) const { return std::nullopt; }
  // false only when the system reports the file or its path as not found; nullopt when it cannot
  // tell (access denied and the like), so callers never judge a path gone on a failed check. Every
  // host overrides it; the default never judges.
  virtual std::optional<bool> path_exists(std::string_view) const { return std::nullopt; }
  virtual DriveType drive_type(std::string_view root) const = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Whole seconds since 1970-01-01 UTC, 0 when the clock reads earlier.
  virtual uint64_t wall_seconds() const = 0;
  // A monotonic instant in nanoseconds from an arbitrary origin.
  virtual uint64_t monotonic_ns() const = 0;
};

// A failed file-system call: the Windows system error code when the host has one for it, else
// only its kind; `description` is the system's message, ending in " (os error N)" when coded.
enum class IoErrorKind { NotFound, PermissionDenied, Other };
struct IoError {
  std::optional<uint32_t> code;
  IoErrorKind kind = IoErrorKind::Other;
  std::string description;
};

// Removal for good. Both calls look at the entry itself, never through a link: a symbolic link or
// junction is removed as the link, and a folder walk removes links found inside without entering.
class FileRemover {
 public:
  virtual ~FileRemover() = default;
  // One file or link.
  virtual std::optional<IoError> remove_entry(std::string_view path) = 0;
  // A real folder and everything inside it, deepest first; the first failure stops the walk.
  virtual std::optional<IoError> remove_tree(std::string_view path) = 0;
};

// SHQueryRecycleBinW's answer for all drives.
struct RecycleBinInfo {
  uint32_t hresult = 0;
  uint64_t size = 0;
  uint64_t items = 0;
};

inline constexpr uint32_t kHresultOk = 0;
inline constexpr uint32_t kHresultUnexpected = 0x8000FFFF;
inline constexpr uint32_t kHresultFail = 0x80004005;

class RecycleBin {
 public:
  virtual ~RecycleBin() = default;
  // Moves one file or folder to the Recycle Bin of its volume; the failure's description when it
  // cannot. Never deletes instead: a volume without a Recycle Bin is a failure.
  virtual std::optional<std::string> move_to(std::string_view path) = 0;
  virtual RecycleBinInfo query() = 0;
  // Empties the Recycle Bin of every drive without confirmation, progress or sound; the HRESULT.
  virtual uint32_t empty() = 0;
};

struct ProcessOutput {
  int exit_code = 0;
  std::string out;
  std::string err;
};

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Runs `program` without a console window, each argument passed separately with no shell in
  // between; a name without a folder is found by the usual program search. Both pipes are drained
  // while it runs. nullopt when it cannot start, or does not end within `timeout_ms` (then it is
  // killed).
  virtual std::optional<ProcessOutput> run(std::string_view program, const std::vector<std::string>& args,
                                           uint64_t timeout_ms) = 0;
  // The text a child is given for a path argument: the host's own spelling of the path, nullopt
  // when the host has none (a drive the stand-in does not map). Windows hands the path on as it is.
  virtual std::optional<std::string> path_argument(std::string_view path) const { return std::string(path); }
};

// GetDiskFreeSpaceExW's three answers for one volume.
struct DiskSpace {
  uint64_t available = 0;  // free bytes the calling user may use (quotas apply)
  uint64_t total = 0;
  uint64_t total_free = 0;
};

class Volumes {
 public:
  virtual ~Volumes() = default;
  // nullopt when the volume cannot be queried.
  virtual std::optional<DiskSpace> disk_space(std::string_view root) const = 0;
  // GetVolumeInformationW's label ("" for an unlabelled volume); nullopt when the call fails.
  virtual std::optional<std::string> volume_label(std::string_view root) const = 0;
};

// The per-user local data folder and the whole-file reads and writes of the settings kept in it.
// Paths here are the host's own (those that folder() answers), not drive-mapped texts.
class LocalData {
 public:
  virtual ~LocalData() = default;
  // The local application-data folder joined with `identifier`, created with its missing
  // parents. On failure `error` holds "unknown path" (no such folder here) or the system's text.
  virtual std::optional<std::string> folder(std::string_view identifier, std::string& error) const = 0;
  // The file's bytes; nullopt when it is missing or cannot be read whole.
  virtual std::optional<std::string> read_file(const std::string& path) const = 0;
  // Writes the bytes to a temporary file beside `path` and renames it over `path`, so a reader
  // never sees a half-written file. Answers "" or the system's error text.
  virtual std::string replace_file(const std::string& path, std::string_view bytes) const = 0;
};

// Start at login, launching the program with "--hidden".
class LoginItem {
 public:
  virtual ~LoginItem() = default;
  virtual bool is_enabled() const = 0;
  // Each answers "" or the error text.
  virtual std::string enable() = 0;
  virtual std::string disable() = 0;
};

// Stand-ins for a service the host has not supplied: nothing is known, every call is refused,
// nothing is touched.
Volumes& refusing_volumes();
LocalData& refusing_local_data();
LoginItem& refusing_login_item();
FileRemover& refusing_file_remover();
RecycleBin& refusing_recycle_bin();
ProcessRunner& refusing_process_runner();

// The bundle the core receives by reference. Members are added as subsystems need them; the
// later ones default to the stateless "not available" services so a test names only what it uses.
struct Platform {
  Environment& env;
  FileSystem& fs;
  Clock& clock;
  Volumes& volumes = refusing_volumes();
  LocalData& local_data = refusing_local_data();
  LoginItem& login_item = refusing_login_item();
  FileRemover& remover = refusing_file_remover();
  RecycleBin& recycle_bin = refusing_recycle_bin();
  ProcessRunner& processes = refusing_process_runner();
};

}  // namespace kelpa::platform
