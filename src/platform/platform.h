// The operating-system boundary. Everything the core needs of the OS is one of these small
// interfaces; each host (win32/, posix/) implements them and a test can build its own. Paths here
// are Windows path texts (UTF-8, drive letters, '\' or '/'), whatever the host. Every call that can
// fail answers Expected<T, IoError>, or optional<IoError> when success carries nothing.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/expected.h"

namespace kelpa::platform {

// File attribute and reparse bits exactly as Windows reports them, so the core applies one rule.
inline constexpr uint32_t kAttrDirectory = 0x10;
inline constexpr uint32_t kAttrReparsePoint = 0x400;
inline constexpr uint32_t kReparseTagNameSurrogate = 0x20000000;
inline constexpr uint32_t kReparseTagSymlink = 0xA000000C;
inline constexpr uint32_t kReparseTagMountPoint = 0xA0000003;

// A failed call: the Windows system error code (for the shell's Recycle Bin calls, the HRESULT)
// when the host has one for it, else only its kind; `description` is the system's message, ending
// in " (os error N)" when coded, or the words the user is shown for the failure.
enum class IoErrorKind { NotFound, PermissionDenied, Other };
struct IoError {
  std::optional<uint32_t> code;
  IoErrorKind kind = IoErrorKind::Other;
  std::string description;
};

// A failure known only by the words that describe it.
inline IoError io_failure(std::string description) {
  return IoError{std::nullopt, IoErrorKind::Other, std::move(description)};
}
// The answer of a service the host does not have, and of a test double for what it does not model.
inline IoError not_available() { return io_failure("not available on this host"); }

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

// What the system reports of one file or folder, from a metadata read and a listing entry alike.
struct FileMeta {
  uint32_t attributes = 0;
  uint32_t reparse_tag = 0;  // meaningful only with kAttrReparsePoint
  uint64_t length = 0;
  uint64_t atime = 0;  // seconds since 1970, 0 for earlier
  uint64_t mtime = 0;
  // Bytes allocated on disk when the call already knows them (the POSIX stand-in does); when
  // absent the size-on-disk rule asks FileSystem::compressed_size.
  std::optional<uint64_t> allocated;
  // Names the file has (hard links), where the call tells; a removal frees a file's bytes only
  // with its last one.
  uint32_t links = 1;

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

// What a path really names: the volume and the file's number on it (device and inode on the POSIX
// stand-in). Two spellings, links or hard links of one file or folder have equal ids.
struct FileId {
  uint64_t volume = 0;
  uint64_t index = 0;
  bool operator==(const FileId&) const = default;
};

// A regular file opened for reading from its start.
class ReadableFile {
 public:
  virtual ~ReadableFile() = default;
  // Bytes read into buffer (at most size), 0 at the end of the file.
  virtual Expected<size_t, IoError> read(char* buffer, size_t size) = 0;
};

class Environment {
 public:
  virtual ~Environment() = default;
  // nullopt when the variable is unset or its value is not valid text; "" when set but empty. An
  // unset variable is an answer, not a failure.
  virtual std::optional<std::string> var(std::string_view name) const = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Calls visit once per entry ("." and ".." left out); the error when the folder cannot be opened
  // for listing (refused, missing, not a folder), so a walker can count what it could not read.
  virtual std::optional<IoError> list_dir(std::string_view path,
                                          const std::function<void(const DirEntry&)>& visit) const = 0;
  virtual Expected<FileMeta, IoError> metadata(std::string_view path, bool follow_links) const = 0;
  // GetCompressedFileSizeW: the bytes the file occupies.
  virtual Expected<uint64_t, IoError> compressed_size(std::string_view path) const = 0;
  virtual Expected<std::string, IoError> read_link(std::string_view path) const = 0;
  // The whole content of a file. Every host overrides it; the default (nothing readable) only
  // spares test doubles that never read files.
  virtual Expected<std::string, IoError> read_file(std::string_view) const { return not_available(); }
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
  virtual std::optional<IoError> replace_file(std::string_view, std::string_view) const { return not_available(); }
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

class Clock {
 public:
  virtual ~Clock() = default;
  // Whole seconds since 1970-01-01 UTC, 0 when the clock reads earlier.
  virtual uint64_t wall_seconds() const = 0;
  // A monotonic instant in nanoseconds from an arbitrary origin.
  virtual uint64_t monotonic_ns() const = 0;
  // Blocks the calling thread; a test's clock moves on instead of waiting.
  virtual void sleep_ms(uint64_t ms) const;
};

// What a removal for good took away, also when it stopped early, and why it stopped.
struct Removal {
  uint64_t bytes = 0;  // size on disk of every file and link removed whose last link went
  std::optional<IoError> failure;
};

// Told how a removal for good goes while it runs, so a long one can be shown moving. After each
// file or link it removes, the walk asks `due` with the bytes it has removed so far; only when that
// answers true does it spell out the Windows path of what it just removed for `removed`.
class RemovalWatch {
 public:
  virtual ~RemovalWatch() = default;
  virtual bool due(uint64_t bytes) = 0;
  virtual void removed(uint64_t bytes, std::string_view path) = 0;
};

// What lies inside a held real folder, walked through its open folders by each entry's own name,
// never through a link and never into a mount point.
struct TreeSurvey {
  // Size on disk of every file below whose bytes the removal of the whole folder frees: a file with
  // hard links outside the folder frees nothing.
  uint64_t bytes = 0;
  bool flagged = false;  // some entry's path met the flag; the walk then stopped
  bool holds_mount_point = false;
  bool complete = true;  // false when some folder below could not be read: `bytes` is then partial
};

// One entry held by its last name through its parent folder, which stays open while this lives:
// where the entry lies is fixed when it is taken, and every act below goes through that open
// folder and never through a link in the entry's own place, so a folder on the way swapped for a
// link afterwards changes nothing.
class HeldEntry {
 public:
  virtual ~HeldEntry() = default;
  // The Windows path text of where the entry really lies: the open folder's real location (links
  // on the way and short names resolved) joined with the entry's own name; "" when that location
  // lies on no drive.
  virtual const std::string& real_path() const = 0;
  // The entry's own metadata, never through a link; NotFound when it is gone.
  virtual Expected<FileMeta, IoError> metadata() const = 0;
  // Removal for good, the kind looked at again right here. `as_folder`: a real folder with
  // everything inside it, deepest first, links inside removed as links and never entered (the walk
  // holds no handle per level and passes over entries that vanish while it runs), mount points
  // inside never entered and left in place; when a link or file stands there now, that one entry.
  // Otherwise one file or link, and a folder that took its place is refused. `watch`, when given,
  // follows the walk.
  virtual Removal remove(bool as_folder, RemovalWatch* watch = nullptr) = 0;
  // Moves the entry to the Recycle Bin of its volume. Never deletes instead.
  virtual std::optional<IoError> move_to_recycle_bin() = 0;
  // The held real folder walked by handle, so neither its depth nor its paths' length matters;
  // `flag` is asked of every entry's Windows path text below real_path(). A host that does not
  // walk by handle answers not_available, and the caller walks by path.
  virtual Expected<TreeSurvey, IoError> survey(const std::function<bool(std::string_view)>&) const {
    return not_available();
  }
};

class FileRemover {
 public:
  virtual ~FileRemover() = default;
  // Opens the folder that holds `path`, following links on the way (the real location it answers
  // is what the caller judges), and holds the entry by its last name. Fails NotFound when that
  // folder is gone, and for a text that names no one entry (a root, a share, a "..").
  virtual Expected<std::unique_ptr<HeldEntry>, IoError> hold(std::string_view path) = 0;
};

// SHQueryRecycleBinW's answer for all drives.
struct RecycleBinInfo {
  uint64_t size = 0;
  uint64_t items = 0;
};

inline constexpr uint32_t kHresultOk = 0;
inline constexpr uint32_t kHresultUnexpected = 0x8000FFFF;
inline constexpr uint32_t kHresultFail = 0x80004005;

// A failed shell call, its HRESULT as the code.
//   hresult_error(0x80070005) => {0x80070005, Other, "HRESULT 0x80070005"}
IoError hresult_error(uint32_t hresult);

class RecycleBin {
 public:
  virtual ~RecycleBin() = default;
  // Moves one file or folder to the Recycle Bin of its volume. Never deletes instead: a volume
  // without a Recycle Bin is a failure.
  virtual std::optional<IoError> move_to(std::string_view path) = 0;
  // A failure carries the HRESULT.
  virtual Expected<RecycleBinInfo, IoError> query() = 0;
  // Empties the Recycle Bin of every drive without confirmation, progress or sound. A failure
  // carries the HRESULT (E_UNEXPECTED when there was nothing to empty).
  virtual std::optional<IoError> empty() = 0;
};

// The most a child may print, both streams together: one that prints more is ended, and its run
// fails with process_flood_text.
inline constexpr uint64_t kMaxProcessOutputBytes = 32ull * 1024 * 1024;

//   process_flood_text() => "printed more than 33554432 bytes, so it was ended"
inline std::string process_flood_text() {
  return "printed more than " + std::to_string(kMaxProcessOutputBytes) + " bytes, so it was ended";
}

struct ProcessOutput {
  int exit_code = 0;
  std::string out;
  std::string err;
};

// What a child inherits of this program's environment, changed: every variable whose name begins
// with one of `dropped_prefixes` (letter case aside on Windows) is left out, then `set` is added.
//   dropped_prefixes {"GIT_"}, set {{"GIT_TERMINAL_PROMPT", "0"}}
//     PATH=/usr/bin GIT_DIR=/x  => PATH=/usr/bin GIT_TERMINAL_PROMPT=0
struct ChildEnvironment {
  std::vector<std::string> dropped_prefixes;
  std::vector<std::pair<std::string, std::string>> set;
};

class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Runs `program` without a console window, each argument passed separately with no shell in
  // between; a name without a folder is looked for in the folders of PATH only (on Windows never in
  // the working folder or beside the program). Both pipes are drained while it runs. The error when
  // it cannot start, does not end within `timeout_ms` (its output and its exit both count: it and
  // all it started are killed then), or prints more than kMaxProcessOutputBytes (killed likewise).
  virtual Expected<ProcessOutput, IoError> run(std::string_view program, const std::vector<std::string>& args,
                                               uint64_t timeout_ms) = 0;
  // The same, the child's environment changed as `environment` says. The default runs nothing, so
  // a runner that cannot change what a child inherits never starts one that needs it changed.
  virtual Expected<ProcessOutput, IoError> run_with_environment(std::string_view, const std::vector<std::string>&,
                                                                uint64_t, const ChildEnvironment&) {
    return not_available();
  }
  // The text a child is given for a path argument: the host's own spelling of the path; the error
  // when the host has none (a drive the stand-in does not map). Windows hands the path on as it is.
  virtual Expected<std::string, IoError> path_argument(std::string_view path) const { return std::string(path); }
  // A path that a child wrote into a file or its output, as a Windows path text: the way back from
  // path_argument. A relative path stays as written; the error when an absolute one lies on no
  // drive (the stand-in's host paths outside every mapped folder).
  virtual Expected<std::string, IoError> path_from_child(std::string_view path) const { return std::string(path); }
  // The file the system would start for a bare program name: its full path, or none when no such
  // program is found. Windows asks where.exe (from System32, never through the search path); the
  // POSIX stand-in searches PATH for an executable file. The error when the lookup itself fails or
  // does not end within `timeout_ms`, so callers can tell "not found" from "could not tell".
  virtual Expected<std::optional<std::string>, IoError> find_program(std::string_view, uint64_t) {
    return not_available();
  }
};

// One request and its reply over plain TCP with a server on this machine's loopback interface.
class Loopback {
 public:
  virtual ~Loopback() = default;
  // Connects to 127.0.0.1:`port` within `connect_timeout_ms`, writes the whole request, then reads
  // until the server closes the connection. The whole exchange ends within `deadline_ms` however
  // the server paces its bytes, and within a few hundredths of a second once `cancel` (when not
  // null) is set. nullopt on any failure, on either end, and when the reply grows past `max_reply`.
  virtual std::optional<std::string> exchange(uint16_t port, std::string_view request, uint64_t connect_timeout_ms,
                                              uint64_t deadline_ms, size_t max_reply,
                                              const std::atomic<bool>* cancel) = 0;
};

// The registry's two hives that Kelpa knows. Only the current user's is ever changed.
enum class RegistryRoot { CurrentUser, LocalMachine };

// Value types as the registry stores them.
inline constexpr uint32_t kRegSz = 1;
inline constexpr uint32_t kRegExpandSz = 2;
inline constexpr uint32_t kRegBinary = 3;
inline constexpr uint32_t kRegDword = 4;
inline constexpr uint32_t kRegMultiSz = 7;

// One value as read: its name, its type and its data bytes unchanged (strings are UTF-16LE,
// usually with their terminating NUL).
struct RegistryValue {
  std::string name;
  uint32_t type = 0;
  std::string data;
};

// A key under HKEY_CURRENT_USER opened to read and delete its values; closed when this ends.
class RegistryKey {
 public:
  virtual ~RegistryKey() = default;
  // NotFound when the value is not there.
  virtual Expected<RegistryValue, IoError> value(std::string_view name) const = 0;
  virtual std::optional<IoError> delete_value(std::string_view name) = 0;
};

// Key paths are relative to their root ("Software\\Microsoft\\..."); names compare case-blind.
class Registry {
 public:
  virtual ~Registry() = default;
  // Every value of a key in enumeration order, a value that cannot be read passed over; the error
  // when the key cannot be opened for reading.
  virtual Expected<std::vector<RegistryValue>, IoError> values(RegistryRoot root, std::string_view key) const = 0;
  // The names of a key's direct subkeys in enumeration order, unreadable ones passed over.
  virtual Expected<std::vector<std::string>, IoError> subkeys(RegistryRoot root, std::string_view key) const = 0;
  virtual Expected<RegistryValue, IoError> value(RegistryRoot root, std::string_view key,
                                                 std::string_view name) const = 0;
  // The one way to change the registry, and only the current user's hive.
  virtual Expected<std::unique_ptr<RegistryKey>, IoError> open_user_key(std::string_view key) = 0;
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
  virtual Expected<DiskSpace, IoError> disk_space(std::string_view root) const = 0;
  // GetVolumeInformationW's label ("" for an unlabelled volume).
  virtual Expected<std::string, IoError> volume_label(std::string_view root) const = 0;
};

// The per-user local data folder and the whole-file reads and writes of the settings kept in it.
// Paths here are the host's own (those that folder() answers), not drive-mapped texts.
class LocalData {
 public:
  virtual ~LocalData() = default;
  // The local application-data folder joined with `identifier`, created with its missing
  // parents. A failure's description is "unknown path" (no such folder here) or the system's text.
  virtual Expected<std::string, IoError> folder(std::string_view identifier) const = 0;
  // The file's bytes; the error when it is missing or cannot be read whole.
  virtual Expected<std::string, IoError> read_file(const std::string& path) const = 0;
  // Writes the bytes to a temporary file beside `path` and renames it over `path`, so a reader
  // never sees a half-written file. A failure's description is the system's text.
  virtual std::optional<IoError> replace_file(const std::string& path, std::string_view bytes) const = 0;
};

// Start at login, launching the program with "--hidden".
class LoginItem {
 public:
  virtual ~LoginItem() = default;
  virtual Expected<bool, IoError> is_enabled() const = 0;
  // A failure's description is the text the user is shown.
  virtual std::optional<IoError> enable() = 0;
  virtual std::optional<IoError> disable() = 0;
};

// Desktop notifications: one toast with a title and a body. Callers ignore a failure, but a host
// without the service says so rather than pretending to have shown it.
class Notifier {
 public:
  virtual ~Notifier() = default;
  virtual std::optional<IoError> show(std::string_view title, std::string_view body) = 0;
};

// Where the machine draws its power from, as GetSystemPowerStatus's ACLineStatus tells it.
enum class PowerSource { Mains, Battery, Unknown };

class PowerSupply {
 public:
  virtual ~PowerSupply() = default;
  // Unknown when the system cannot tell, or the call fails.
  virtual PowerSource source() const = 0;
};

// One HTTPS GET with the limits an outside server is held to. Only https addresses are fetched
// (redirects too), the server's certificate always verified.
struct HttpsRequest {
  std::string url;
  size_t max_bytes = 0;  // a longer reply is a failure, announced or not
  uint64_t connect_timeout_ms = 0;
  uint64_t total_timeout_ms = 0;
  // A reply that delivers nothing for this long is a failure, so a stalled server cannot hold a
  // download until the total time-out.
  uint64_t stall_timeout_ms = 0;
  // Authorities trusted instead of the system's (a PEM file); empty in the program itself.
  std::string ca_file;
  // Once the reply's headers are in: its announced length, none when it announced none.
  std::function<void(std::optional<uint64_t>)> on_start;
  // Each piece of the body as it arrives, by its length.
  std::function<void(size_t)> on_chunk;
};

class HttpsClient {
 public:
  virtual ~HttpsClient() = default;
  // The whole body of a success reply; the error (its description the words the user is shown)
  // for a refused or unverified connection, an HTTP error status, a time-out or a body too long.
  virtual Expected<std::string, IoError> get(const HttpsRequest& request) = 0;
};

using Ed25519Signature = std::array<uint8_t, 64>;
using Ed25519PublicKey = std::array<uint8_t, 32>;
using Blake2b512 = std::array<uint8_t, 64>;

// The signature primitives of signed update packages.
class Signatures {
 public:
  virtual ~Signatures() = default;
  // true only when `signature` is the key's valid Ed25519 signature of `message`.
  virtual bool ed25519_verify(const Ed25519Signature& signature, std::string_view message,
                              const Ed25519PublicKey& key) const = 0;
  // BLAKE2b with a 64-byte digest and no key; nullopt when the library failed.
  virtual std::optional<Blake2b512> blake2b_512(std::string_view data) const = 0;
};

// Installs a verified update package the way this host installs the program.
class PackageInstaller {
 public:
  virtual ~PackageInstaller() = default;
  // The member of the update feed's `platforms` that holds this host's package, "" when the host
  // installs none.
  virtual std::string_view feed_platform() const = 0;
  // Installs the package's bytes, already verified by the caller. A failure leaves the installed
  // program as it was; its description says what went wrong.
  virtual std::optional<IoError> install(std::string_view package) = 0;
};

// Stand-ins for a service the host has not supplied: nothing is known, every call is refused,
// nothing is touched.
Volumes& refusing_volumes();
LocalData& refusing_local_data();
LoginItem& refusing_login_item();
FileRemover& refusing_file_remover();
RecycleBin& refusing_recycle_bin();
ProcessRunner& refusing_process_runner();
Loopback& refusing_loopback();
Registry& refusing_registry();
Notifier& refusing_notifier();
PowerSupply& unknown_power_supply();
HttpsClient& refusing_https_client();
Signatures& refusing_signatures();
PackageInstaller& refusing_package_installer();

// Switches the calling thread to the system's background processing mode (lower CPU and disk
// priority) for the rest of its life; a refusal is ignored. On Linux: the idle scheduling class and
// the idle I/O class, for this thread alone.
void enter_background_mode();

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
  Loopback& loopback = refusing_loopback();
  Registry& registry = refusing_registry();
  Notifier& notifier = refusing_notifier();
  PowerSupply& power = unknown_power_supply();
  // Software updates: fetched, verified and installed. A host without them refuses every step.
  HttpsClient& https = refusing_https_client();
  Signatures& signatures = refusing_signatures();
  PackageInstaller& installer = refusing_package_installer();
};

}  // namespace kelpa::platform
