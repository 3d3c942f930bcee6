// The Linux stand-in for the Windows platform: Windows path texts are mapped onto host folders
// through the drive table, symbolic links stand for name-surrogate reparse points, and size on
// disk is st_blocks × 512.
#pragma once

#include "platform/platform.h"
#include "platform/posix/drive_table.h"
#include "platform/posix/freedesktop_trash.h"
#include "platform/posix/posix_processes.h"
#include "platform/posix/posix_remover.h"
#include "platform/system_clock.h"

namespace kelpa::platform {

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
  bool list_dir(std::string_view path, const std::function<void(const DirEntry&)>& visit) const override;
  std::optional<FileMeta> metadata(std::string_view path, bool follow_links) const override;
  std::optional<uint64_t> compressed_size(std::string_view path) const override;
  std::optional<std::string> read_link(std::string_view path) const override;
  std::optional<std::string> read_file(std::string_view path) const override;
  std::optional<bool> path_exists(std::string_view path) const override;
  DriveType drive_type(std::string_view root) const override;

  const DriveTable& drives() const { return drives_; }

 private:
  const DriveTable& drives_;
};

// Everything a process on this host needs, built from its environment (KELPA_DRIVES, XDG_DATA_HOME).
class HostPlatform {
 public:
  HostPlatform();
  Platform& platform() { return platform_; }

 private:
  DriveTable drives_;
  PosixEnvironment env_;
  PosixFileSystem fs_;
  SystemClock clock_;
  PosixFileRemover remover_;
  FreedesktopTrash trash_;
  PosixProcessRunner processes_;
  Platform platform_;
};

}  // namespace kelpa::platform
