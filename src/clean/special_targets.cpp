#include "clean/special_targets.h"

#include "clean/recycle_bin.h"
#include "clean/startup_entry_removal.h"
#include "scanners/startup_program.h"
#include "scanners/recycle_bin_item.h"

namespace kelpa {
namespace {

// The removers below refuse every path until their tools are built in: nothing is removed and the
// user is told plainly, and each failure stops the run like any other.
RemovalOutcome remove_git_refs(CleanContext&, std::string_view) {
  return RemovalOutcome::failed("Removing leftover git refs isn't available yet. Nothing was changed.");
}

RemovalOutcome remove_ollama_backup(CleanContext&, std::string_view) {
  return RemovalOutcome::failed("Removing Ollama backup copies isn't available yet. Nothing was changed.");
}

RemovalOutcome remove_docker_item(CleanContext&, std::string_view) {
  return RemovalOutcome::failed("Unrecognised Docker item.");
}

RemovalOutcome remove_startup_value(CleanContext& context, std::string_view path) {
  return remove_startup_entry(context.platform, context.home, path);
}

RemovalOutcome empty_whole_recycle_bin(CleanContext& context, std::string_view) {
  return remove_recycle_bin(context.platform.recycle_bin);
}

constexpr SpecialTarget kSpecialTargets[] = {
    {"gitrefs://", false, remove_git_refs},
    {"ollama://backup/", false, remove_ollama_backup},
    {"docker://", false, remove_docker_item},
    {kStartupPrefix, false, remove_startup_value},
    {kRecycleBinTarget, true, empty_whole_recycle_bin},
};

}  // namespace

const SpecialTarget* special_target_for(std::string_view path) {
  for (const auto& target : kSpecialTargets) {
    if (target.exact ? path == target.prefix : path.starts_with(target.prefix)) return &target;
  }
  return nullptr;
}

}  // namespace kelpa
