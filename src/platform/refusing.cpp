#include "platform/desktop_services.h"
#include "platform/disk_space.h"
#include "platform/file_remover.h"
#include "platform/io_error.h"
#include "platform/local_data.h"
#include "platform/network.h"
#include "platform/processes.h"
#include "platform/recycle_bin.h"
#include "platform/registry.h"
#include "platform/update_services.h"

namespace kelpa::platform {
namespace {

class RefusingVolumes final : public Volumes {
 public:
  // Both answers are not_available, whatever root is asked about.
  Expected<DiskSpace, IoError> disk_space(std::string_view) const override { return not_available(); }
  Expected<std::string, IoError> volume_label(std::string_view) const override { return not_available(); }
};

class RefusingLocalData final : public LocalData {
 public:
  // Every call fails with "unknown path", the same text XdgLoginItem gives when it has no entry
  // path.
  Expected<std::string, IoError> folder(std::string_view) const override { return io_failure("unknown path"); }
  Expected<std::string, IoError> read_file(const std::string&, size_t) const override {
    return io_failure("unknown path");
  }
  std::optional<IoError> replace_file(const std::string&, std::string_view) const override {
    return io_failure("unknown path");
  }
  std::optional<IoError> rename_file(const std::string&, const std::string&) const override {
    return io_failure("unknown path");
  }
  Expected<std::unique_ptr<FileLock>, IoError> lock_file(const std::string&) const override {
    return io_failure("unknown path");
  }
};

class RefusingLoginItem final : public LoginItem {
 public:
  // Reports off rather than an error, so only a request to change the setting fails.
  Expected<bool, IoError> is_enabled() const override { return false; }
  std::optional<IoError> enable() override { return io_failure("start at login is not available"); }
  std::optional<IoError> disable() override { return io_failure("start at login is not available"); }
};

class RefusingFileRemover final : public FileRemover {
 public:
  Expected<std::unique_ptr<HeldEntry>, IoError> hold(std::string_view) override { return not_available(); }
};

class RefusingRecycleBin final : public RecycleBin {
 public:
  // A move fails as not available, while query and empty fail with kHresultFail, since the
  // interface says their failures carry an HRESULT.
  std::optional<IoError> move_to(std::string_view, uint64_t) override { return not_available(); }
  Expected<RecycleBinInfo, IoError> query() override { return hresult_error(kHresultFail); }
  std::optional<IoError> empty() override { return hresult_error(kHresultFail); }
};

class RefusingProcessRunner final : public ProcessRunner {
 public:
  // Only run is overridden. run_with_environment and find_program keep the base versions, which
  // also answer not_available, and path_argument and path_from_child pass paths through unchanged.
  Expected<ProcessOutput, IoError> run(std::string_view, const std::vector<std::string>&, uint64_t) override {
    return not_available();
  }
};

class RefusingLoopback final : public Loopback {
 public:
  // No reply for any port, request or limits.
  std::optional<std::string> exchange(uint16_t, std::string_view, uint64_t, uint64_t, size_t,
                                      const std::atomic<bool>*) override {
    return std::nullopt;
  }
};

class RefusingRegistry final : public Registry {
 public:
  Expected<std::vector<RegistryValue>, IoError> values(RegistryRoot, std::string_view) const override {
    return not_available();
  }
  Expected<std::vector<std::string>, IoError> subkeys(RegistryRoot, std::string_view) const override {
    return not_available();
  }
  Expected<RegistryValue, IoError> value(RegistryRoot, std::string_view, std::string_view) const override {
    return not_available();
  }
  // Even the one call that could change the registry refuses, so neither hive is read or written.
  Expected<std::unique_ptr<RegistryKey>, IoError> open_user_key(std::string_view) override { return not_available(); }
};

class RefusingNotifier final : public Notifier {
 public:
  // Fails with its own text rather than not_available.
  std::optional<IoError> show(std::string_view, std::string_view) override {
    return io_failure("notifications are not available");
  }
};

class UnknownPowerSupply final : public PowerSupply {
 public:
  // The same answer SysfsPowerSupply gives when it finds no supply to go by.
  PowerSource source() const override { return PowerSource::Unknown; }
};

class RefusingHttpsClient final : public HttpsClient {
 public:
  Expected<std::string, IoError> get(const HttpsRequest&) override { return not_available(); }
};

// Verifies nothing, so nothing is ever installed on its word.
class RefusingSignatures final : public Signatures {
 public:
  bool ed25519_verify(const Ed25519Signature&, std::string_view, const Ed25519PublicKey&) const override {
    return false;
  }
  // No digest either, so any check that compares a BLAKE2b-512 hash fails too.
  std::optional<Blake2b512> blake2b_512(std::string_view) const override { return std::nullopt; }
};

class RefusingPackageInstaller final : public PackageInstaller {
 public:
  std::string_view feed_platform() const override { return ""; }
  // Installs nothing, whatever it is given.
  std::optional<IoError> install(std::string_view) override { return not_available(); }
};

}  // namespace

// Stateless, so one shared instance of each is as good as one per bundle.
Volumes& refusing_volumes() {
  static RefusingVolumes volumes;
  return volumes;
}
LocalData& refusing_local_data() {
  static RefusingLocalData data;
  return data;
}
LoginItem& refusing_login_item() {
  static RefusingLoginItem item;
  return item;
}
FileRemover& refusing_file_remover() {
  static RefusingFileRemover remover;
  return remover;
}
RecycleBin& refusing_recycle_bin() {
  static RefusingRecycleBin bin;
  return bin;
}
ProcessRunner& refusing_process_runner() {
  static RefusingProcessRunner runner;
  return runner;
}
Notifier& refusing_notifier() {
  static RefusingNotifier notifier;
  return notifier;
}
PowerSupply& unknown_power_supply() {
  static UnknownPowerSupply power;
  return power;
}

Loopback& refusing_loopback() {
  static RefusingLoopback loopback;
  return loopback;
}

Registry& refusing_registry() {
  static RefusingRegistry registry;
  return registry;
}

HttpsClient& refusing_https_client() {
  static RefusingHttpsClient client;
  return client;
}

Signatures& refusing_signatures() {
  static RefusingSignatures signatures;
  return signatures;
}

PackageInstaller& refusing_package_installer() {
  static RefusingPackageInstaller installer;
  return installer;
}

}  // namespace kelpa::platform
