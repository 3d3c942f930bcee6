// The operating-system boundary, bundled. Everything the core needs of the OS is one of the small
// interfaces included here, each in a header of its own for code that needs only that one; each host
// (win32/, posix/) implements them and a test can build its own. Paths here are Windows path texts
// (UTF-8, drive letters, '\' or '/'), whatever the host. Every call that can fail answers
// Expected<T, IoError>, or optional<IoError> when success carries nothing.
#pragma once

#include "platform/clock.h"
#include "platform/desktop_services.h"
#include "platform/disk_space.h"
#include "platform/environment.h"
#include "platform/file_remover.h"
#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/local_data.h"
#include "platform/network.h"
#include "platform/processes.h"
#include "platform/recycle_bin.h"
#include "platform/registry.h"
#include "platform/thread_priority.h"
#include "platform/update_services.h"

namespace kelpa::platform {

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

  // The same services with another runner of children, for work that ends its children itself.
  Platform with_processes(ProcessRunner& runner) const {
    return {.env = env,
            .fs = fs,
            .clock = clock,
            .volumes = volumes,
            .local_data = local_data,
            .login_item = login_item,
            .remover = remover,
            .recycle_bin = recycle_bin,
            .processes = runner,
            .loopback = loopback,
            .registry = registry,
            .notifier = notifier,
            .power = power,
            .https = https,
            .signatures = signatures,
            .installer = installer};
  }
};

}  // namespace kelpa::platform
