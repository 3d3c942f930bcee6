// The Windows platform: the Win32 calls themselves, path texts widened at the edge.
#pragma once

#include "platform/platform.h"
#include "platform/system_clock.h"
#ifdef KELPA_WINDOWS_UPDATES
#include "platform/sodium/sodium_signatures.h"
#include "platform/win32/setup_installer.h"
#include "platform/win32/winhttp_https_client.h"
#endif
#include "platform/win32/win32_removal.h"
#include "platform/win32/win32_services.h"

namespace kelpa::platform {

class Win32Environment final : public Environment {
 public:
  // nullopt also when the value holds an unpaired surrogate.
  std::optional<std::string> var(std::string_view name) const override;
};

// Listings come from FindFirstFileExW (basic information, large fetch), so each entry carries its
// attributes, reparse tag, length and times with no second call; size on disk is asked per file.
class Win32FileSystem final : public FileSystem {
 public:
  std::optional<IoError> list_dir(std::string_view path,
                                  const std::function<void(const DirEntry&)>& visit) const override;
  Expected<FileMeta, IoError> metadata(std::string_view path, bool follow_links) const override;
  Expected<uint64_t, IoError> compressed_size(std::string_view path) const override;
  // The target a symbolic link or junction names, as its print name shows it.
  Expected<std::string, IoError> read_link(std::string_view path) const override;
  Expected<bool, IoError> path_exists(std::string_view path) const override;
  Expected<std::string, IoError> real_location(std::string_view path) const override;
  std::optional<IoError> replace_file(std::string_view path, std::string_view bytes) const override {
    return replace_whole_file(path, bytes);
  }
  DriveType drive_type(std::string_view root) const override;
  Expected<FileId, IoError> file_id(std::string_view path) const override;
  Expected<std::unique_ptr<ReadableFile>, IoError> open_read(std::string_view path) const override;
};

// Software updates come over WinHTTP, checked by libsodium, installed by the verified installer.
// A build without libsodium's sources (scripts/fetch-windows-deps.sh) keeps the refusing services,
// so a check answers "updates are not available in this build" and nothing is ever installed.
class HostPlatform {
 public:
  HostPlatform() : HostPlatform(refusing_notifier()) {}
  // The desktop program brings its own notifications.
  explicit HostPlatform(Notifier& notifier)
      : login_item_("Kelpa", Win32LoginItem::own_executable()),
        remover_(recycle_bin_),
#ifdef KELPA_WINDOWS_UPDATES
        installer_(Win32LoginItem::own_executable()),
#endif
        platform_{.env = env_,
                  .fs = fs_,
                  .clock = clock_,
                  .volumes = volumes_,
                  .local_data = local_data_,
                  .login_item = login_item_,
                  .remover = remover_,
                  .recycle_bin = recycle_bin_,
                  .processes = processes_,
                  .loopback = loopback_,
                  .registry = registry_,
                  .notifier = notifier,
                  .power = power_,
#ifdef KELPA_WINDOWS_UPDATES
                  .https = https_,
                  .signatures = signatures_,
                  .installer = installer_
#endif
        } {
  }
  Platform& platform() { return platform_; }

 private:
  Win32Environment env_;
  Win32FileSystem fs_;
#ifdef KELPA_TEST_SEAMS
  // Test builds shorten every sleep by KELPA_SLEEP_DIVISOR, as the POSIX stand-in does.
  SystemClock clock_{SystemClock::divisor_from_environment()};
#else
  SystemClock clock_;
#endif
  Win32Volumes volumes_;
  Win32LocalData local_data_;
  Win32LoginItem login_item_;
  Win32RecycleBin recycle_bin_;
  Win32FileRemover remover_;
  Win32ProcessRunner processes_;
  Win32Loopback loopback_;
  Win32Registry registry_;
  Win32PowerSupply power_;
#ifdef KELPA_WINDOWS_UPDATES
  WinHttpClient https_;
  SodiumSignatures signatures_;
  SetupInstaller installer_;
#endif
  Platform platform_;
};

}  // namespace kelpa::platform
