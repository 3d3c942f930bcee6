// The host's services put together for a program. Kept apart from the file system, so that a tool
// that needs only files does not load the libraries of updates, signatures and the other services.
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/posix/posix_platform.h"

namespace kelpa::platform {

std::string running_program_path() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : path.string();
}

namespace {
DriveTable drives_from_environment() {
  const char* text = std::getenv("KELPA_DRIVES");
  return DriveTable::parse(text ? text : "");
}

// Start at login launches the desktop program, which sits beside every tool of the build, also when
// a tool such as kelpa-invoke switches it on.
std::string desktop_program() {
  std::string own = running_program_path();
  return own.empty() ? std::string("kelpa") : (std::filesystem::path(own).parent_path() / "kelpa").string();
}

}  // namespace

HostPlatform::HostPlatform(Notifier& notifier)
    : drives_(drives_from_environment()),
      env_(drives_),
      fs_(drives_),
      clock_(SystemClock::divisor_from_environment()),
      volumes_(drives_, PosixVolumes::free_overrides_from_environment()),
      local_data_(PosixLocalData::base_from_environment()),
      login_item_(XdgLoginItem::entry_path_from_environment("kelpa.desktop"), desktop_program()),
      trash_(drives_, FreedesktopTrash::home_trash_from_environment()),
      remover_(drives_, trash_),
      processes_(drives_),
      registry_(local_data_),
      power_(SysfsPowerSupply::folder_from_environment()),
      installer_(running_program_path(), processes_),
      platform_{.env = env_,
                .fs = fs_,
                .clock = clock_,
                .volumes = volumes_,
                .local_data = local_data_,
                .login_item = login_item_,
                .remover = remover_,
                .recycle_bin = trash_,
                .processes = processes_,
                .loopback = loopback_,
                .registry = registry_,
                .notifier = notifier,
                .power = power_,
                .https = https_,
                .signatures = signatures_,
                .installer = installer_} {}

}  // namespace kelpa::platform
