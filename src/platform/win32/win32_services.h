// Volume queries, the per-user local data folder and start at login through the Win32 calls.
#pragma once

#include <string>
#include <utility>

#include "platform/desktop_services.h"
#include "platform/disk_space.h"
#include "platform/io_error.h"
#include "platform/local_data.h"
#include "platform/network.h"
#include "platform/registry.h"

namespace kelpa::platform {

// GetDiskFreeSpaceExW and GetVolumeInformationW on a root such as "C:\".
class Win32Volumes final : public Volumes {
 public:
  Expected<DiskSpace, IoError> disk_space(std::string_view root) const override;
  Expected<std::string, IoError> volume_label(std::string_view root) const override;
};

// The known folder LocalAppData; the replacing write is a temporary file beside the target moved
// over it with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH. Failures carry the system's
// message, as io_error_from_code words it.
class Win32LocalData final : public LocalData {
 public:
  Expected<std::string, IoError> folder(std::string_view identifier) const override;
  Expected<std::string, IoError> read_file(const std::string& path, size_t max_bytes) const override;
  std::optional<IoError> replace_file(const std::string& path, std::string_view bytes) const override;
  // MoveFileExW with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH, which moves a link or a
  // reparse point itself.
  std::optional<IoError> rename_file(const std::string& from, const std::string& to) const override;
  // LockFileEx(LOCKFILE_EXCLUSIVE_LOCK) on the first byte of the file, opened as itself
  // (FILE_FLAG_OPEN_REPARSE_POINT): a lock of that handle, so two threads of one process exclude
  // each other as two processes do.
  Expected<std::unique_ptr<FileLock>, IoError> lock_file(const std::string& path) const override;
};

// A fresh file beside `path` (CREATE_NEW), written whole and flushed, then moved over `path` with
// MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH, which replaces a link standing there.
[[nodiscard]] std::optional<IoError> replace_whole_file(std::string_view path, std::string_view bytes);

// RegOpenKeyExW with KEY_READ, RegEnumValueW, RegEnumKeyExW and RegQueryValueExW; the user's keys
// opened with KEY_READ | KEY_SET_VALUE for RegDeleteValueW. Keys are closed before a call returns,
// or when the opened key ends.
// GetSystemPowerStatus: ACLineStatus 0 is battery, 1 mains, anything else (255) unknown.
class Win32PowerSupply final : public PowerSupply {
 public:
  PowerSource source() const override;
};

class Win32Registry final : public Registry {
 public:
  Expected<std::vector<RegistryValue>, IoError> values(RegistryRoot root, std::string_view key) const override;
  Expected<std::vector<std::string>, IoError> subkeys(RegistryRoot root, std::string_view key) const override;
  Expected<RegistryValue, IoError> value(RegistryRoot root, std::string_view key, std::string_view name) const override;
  Expected<std::unique_ptr<RegistryKey>, IoError> open_user_key(std::string_view key) override;
};

// A value under the current user's Run key holding the quoted executable path and " --hidden":
//   Kelpa = "C:\Program Files\Kelpa\kelpa.exe" --hidden
class Win32LoginItem final : public LoginItem {
 public:
  Win32LoginItem(std::string value_name, std::string executable)
      : value_name_(std::move(value_name)), executable_(std::move(executable)) {}
  // This process's own executable, the program the Run value starts.
  static std::string own_executable();
  Expected<bool, IoError> is_enabled() const override;
  std::optional<IoError> enable() override;
  std::optional<IoError> disable() override;

 private:
  std::string value_name_;
  std::string executable_;
};

// TCP to 127.0.0.1 through Winsock, non-blocking from the start: every wait is a select bounded by
// what is left of the exchange's deadline, in short slices so a cancel is seen.
class Win32Loopback final : public Loopback {
 public:
  std::optional<std::string> exchange(uint16_t port, std::string_view request, uint64_t connect_timeout_ms,
                                      uint64_t deadline_ms, size_t max_reply, const std::atomic<bool>* cancel) override;
};

}  // namespace kelpa::platform
