// The Linux stand-in for the Windows platform: Windows path texts are mapped onto host folders
// through the drive table, symbolic links stand for name-surrogate reparse points, and size on
// disk is st_blocks × 512.
#pragma once

#include <sys/stat.h>

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "platform/platform.h"
#include "platform/posix/archive_installer.h"
#include "platform/posix/curl_https_client.h"
#include "platform/posix/drive_table.h"
#include "platform/posix/freedesktop_trash.h"
#include "platform/posix/posix_loopback.h"
#include "platform/posix/posix_processes.h"
#include "platform/posix/posix_registry.h"
#include "platform/posix/posix_remover.h"
#include "platform/sodium/sodium_signatures.h"
#include "platform/system_clock.h"

namespace kelpa::platform {

// A symbolic link and a mount point stand for name-surrogate reparse points; size on disk is
// st_blocks × 512.
FileMeta file_meta_from_stat(const struct stat& st, bool mount_point = false);

// The host path of this process's program file. Read it at start: once an update has been
// installed, the running file is no longer the one at that path. Empty when it cannot be read.
std::string running_program_path();

// A regular file at a host path opened for reading, without waiting on a pipe or a device there.
Expected<std::unique_ptr<ReadableFile>, IoError> open_host_file(const std::string& host);
// The same of an entry of an open folder, by its name there.
Expected<std::unique_ptr<ReadableFile>, IoError> open_host_file_at(int folder_fd, const char* name);

// A fresh file beside the host path, written whole and synced, then renamed over it.
[[nodiscard]] std::optional<IoError> replace_host_file(const std::string& path, std::string_view bytes);

class PosixEnvironment final : public Environment {
 public:
  explicit PosixEnvironment(const DriveTable& drives) : drives_(drives) {}
  // USERPROFILE, when unset, is HOME seen through the drive table.
  std::optional<std::string> var(std::string_view name) const override;

 private:
  const DriveTable& drives_;
};

class PosixFileSystem final : public FileSystem {
 public:
  explicit PosixFileSystem(const DriveTable& drives) : drives_(drives) {}
  std::optional<IoError> list_dir(std::string_view path,
                                  const std::function<void(const DirEntry&)>& visit) const override;
  std::optional<IoError> list_dir_open(std::string_view path, const std::function<void(const DirEntry&)>& visit,
                                       const std::function<void(const OpenFolder&)>& listed) const override;
  Expected<FileMeta, IoError> metadata(std::string_view path, bool follow_links) const override;
  Expected<uint64_t, IoError> compressed_size(std::string_view path) const override;
  Expected<std::string, IoError> read_link(std::string_view path) const override;
  Expected<bool, IoError> path_exists(std::string_view path) const override;
  Expected<std::string, IoError> real_location(std::string_view path) const override;
  std::optional<IoError> replace_file(std::string_view path, std::string_view bytes) const override;
  bool case_sensitive() const override { return true; }
  DriveType drive_type(std::string_view root) const override;
  Expected<FileId, IoError> file_id(std::string_view path) const override;
  Expected<std::unique_ptr<ReadableFile>, IoError> open_read(std::string_view path) const override;

  const DriveTable& drives() const { return drives_; }

 private:
  bool is_drive_folder(const std::string& host) const;
  std::optional<IoError> list(std::string_view path, const std::function<void(const DirEntry&)>& visit,
                              const std::function<void(const OpenFolder&)>* listed) const;

  const DriveTable& drives_;
};

// Disk space through statvfs on the drive's host folder. Host folders carry no volume label, so a
// mapped drive answers the empty label, which the core shows as "Local Disk (D:)".
class PosixVolumes final : public Volumes {
 public:
  // Free bytes a drive reports instead of its folder's, by drive letter (A = 0).
  using FreeOverrides = std::array<std::optional<uint64_t>, 26>;

  explicit PosixVolumes(const DriveTable& drives, FreeOverrides free_overrides = {})
      : drives_(drives), free_overrides_(free_overrides) {}
  // KELPA_DISK_FREE, the test seam for a nearly full disk: "C=524288000;D=0", each drive's free
  // bytes (available and free alike); malformed entries are ignored.
  static FreeOverrides free_overrides_from_environment();
  Expected<DiskSpace, IoError> disk_space(std::string_view root) const override;
  Expected<std::string, IoError> volume_label(std::string_view root) const override;

 private:
  const DriveTable& drives_;
  FreeOverrides free_overrides_;
};

// $XDG_DATA_HOME, else $HOME/.local/share, as the local application-data folder.
class PosixLocalData final : public LocalData {
 public:
  // An empty base means the folder cannot be determined.
  explicit PosixLocalData(std::string base) : base_(std::move(base)) {}
  static std::string base_from_environment();
  Expected<std::string, IoError> folder(std::string_view identifier) const override;
  Expected<std::string, IoError> read_file(const std::string& path, size_t max_bytes) const override;
  std::optional<IoError> replace_file(const std::string& path, std::string_view bytes) const override;
  std::optional<IoError> rename_file(const std::string& from, const std::string& to) const override;
  // flock(LOCK_EX) on the file opened with O_NOFOLLOW: a lock of the open file, so two threads of one
  // process exclude each other as two processes do.
  Expected<std::unique_ptr<FileLock>, IoError> lock_file(const std::string& path) const override;

 private:
  std::string base_;
};

// The kernel's power-supply class (/sys/class/power_supply, or the folder KELPA_POWER_SUPPLY names,
// the test seam): a mains or USB supply that is online means mains; a battery that discharges, or
// one beside supplies that are all offline, means battery; nothing readable means unknown.
class SysfsPowerSupply final : public PowerSupply {
 public:
  explicit SysfsPowerSupply(std::string folder) : folder_(std::move(folder)) {}
  static std::string folder_from_environment();
  PowerSource source() const override;

 private:
  std::string folder_;
};

// XDG autostart: a desktop entry in $XDG_CONFIG_HOME/autostart (else $HOME/.config/autostart)
// that starts this executable with "--hidden".
class XdgLoginItem final : public LoginItem {
 public:
  // `entry_path` is where the desktop entry lives; empty when no config folder is known.
  XdgLoginItem(std::string entry_path, std::string executable)
      : entry_path_(std::move(entry_path)), executable_(std::move(executable)) {}
  static std::string entry_path_from_environment(std::string_view file_name);
  Expected<bool, IoError> is_enabled() const override;
  std::optional<IoError> enable() override;
  std::optional<IoError> disable() override;

 private:
  std::string entry_path_;
  std::string executable_;
};

// Everything a process on this host needs, built from its environment (KELPA_DRIVES, XDG_DATA_HOME,
// and the test seams KELPA_DISK_FREE, KELPA_POWER_SUPPLY and KELPA_SLEEP_DIVISOR: every sleep lasts
// 1/N as long).
class HostPlatform {
 public:
  HostPlatform() : HostPlatform(refusing_notifier()) {}
  // The desktop program brings its own notifications.
  explicit HostPlatform(Notifier& notifier);
  Platform& platform() { return platform_; }

 private:
  DriveTable drives_;
  PosixEnvironment env_;
  PosixFileSystem fs_;
  SystemClock clock_;
  PosixVolumes volumes_;
  PosixLocalData local_data_;
  XdgLoginItem login_item_;
  FreedesktopTrash trash_;
  PosixFileRemover remover_;
  PosixProcessRunner processes_;
  PosixLoopback loopback_;
  PosixRegistry registry_;
  SysfsPowerSupply power_;
  CurlHttpsClient https_;
  SodiumSignatures signatures_;
  ArchiveInstaller installer_;
  Platform platform_;
};

}  // namespace kelpa::platform
