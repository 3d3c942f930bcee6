#include "platform/platform.h"

namespace kelpa::platform {
namespace {

IoError refused() { return IoError{std::nullopt, IoErrorKind::Other, "not available on this host"}; }

class RefusingFileRemover final : public FileRemover {
 public:
  std::optional<IoError> remove_entry(std::string_view) override { return refused(); }
  std::optional<IoError> remove_tree(std::string_view) override { return refused(); }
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
