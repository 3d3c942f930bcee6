#include "platform/platform.h"

namespace kelpa::platform {
namespace {

IoError refused() { return IoError{std::nullopt, IoErrorKind::Other, "not available on this host"}; }

class RefusingVolumes final : public Volumes {
 public:
  std::optional<DiskSpace> disk_space(std::string_view) const override { return std::nullopt; }
  std::optional<std::string> volume_label(std::string_view) const override { return std::nullopt; }
};

class RefusingLocalData final : public LocalData {
 public:
  std::optional<std::string> folder(std::string_view, std::string& error) const override {
    error = "unknown path";
    return std::nullopt;
  }
  std::optional<std::string> read_file(const std::string&) const override { return std::nullopt; }
  std::string replace_file(const std::string&, std::string_view) const override { return "unknown path"; }
};

class RefusingLoginItem final : public LoginItem {
 public:
  bool is_enabled() const override { return false; }
  std::string enable() override { return "start at login is not available"; }
  std::string disable() override { return "start at login is not available"; }
};

class RefusingFileRemover final : public FileRemover {
 public:
  std::variant<std::unique_ptr<HeldEntry>, IoError> hold(std::string_view) override { return refused(); }
};

class RefusingRecycleBin final : public RecycleBin {
 public:
  std::optional<std::string> move_to(std::string_view) override { return refused().description; }
  RecycleBinInfo query() override { return {kHresultFail, 0, 0}; }
  uint32_t empty() override { return kHresultFail; }
};

class RefusingProcessRunner final : public ProcessRunner {
 public:
  std::optional<ProcessOutput> run(std::string_view, const std::vector<std::string>&, uint64_t) override {
    return std::nullopt;
  }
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

}  // namespace kelpa::platform
