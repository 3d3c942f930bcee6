/*
 * Maps scan pseudo-paths to the function that removes them. A fixed table of prefixes is scanned
 * in order, and the first entry that matches is returned; depending on its flag, the path must
 * equal the prefix exactly or only begin with it. Each wrapper adapts one remover's signature to
 * the shared form that takes the context and the full path.
 */
#include "clean/special_targets.h"

#include "clean/docker_removal.h"
#include "clean/git_refs_remover.h"
#include "clean/ollama_backup_removal.h"
#include "clean/recycle_bin.h"
#include "clean/startup_entry_removal.h"
#include "scanners/apps/startup_program.h"
#include "scanners/locations/recycle_bin_item.h"
#include "scanners/projects/git_refs.h"

namespace kelpa {
namespace {

constexpr std::string_view kOllamaBackupPrefix = "ollama://backup/";

RemovalOutcome remove_leftover_git_refs(CleanContext& context, std::string_view path) {
  // The git refs and Ollama backup removers receive only the part after their prefix, while the
  // Docker and startup removers get the whole path; the startup remover strips its own prefix.
  return remove_git_refs(context, path.substr(kGitRefsPrefix.size()));
}

RemovalOutcome delete_ollama_backup(CleanContext& context, std::string_view path) {
  return remove_ollama_backup(context.platform, ollama_server(context.platform), context.home,
                              path.substr(kOllamaBackupPrefix.size()));
}

RemovalOutcome prune_docker(CleanContext& context, std::string_view path) {
  return remove_docker_item(context.platform, path);
}

RemovalOutcome remove_startup_value(CleanContext& context, std::string_view path) {
  return remove_startup_entry(context.platform, context.home, path);
}

RemovalOutcome empty_whole_recycle_bin(CleanContext& context, std::string_view) {
  return remove_recycle_bin(context.platform.recycle_bin);
}

constexpr SpecialTarget kSpecialTargets[] = {
    {kGitRefsPrefix, false, remove_leftover_git_refs},
    {kOllamaBackupPrefix, false, delete_ollama_backup},
    {"docker://", false, prune_docker},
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
