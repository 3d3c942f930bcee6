#include "clean/startup_entry_removal.h"

#include "base/win_path.h"
#include "clean/recycle_bin.h"
#include "clean/startup_backup.h"
#include "scan/path_helpers.h"
#include "scanners/apps/startup_program.h"

namespace kelpa {
namespace {

RemovalOutcome failed(std::string_view message) { return RemovalOutcome::failed(std::string(message)); }

// The backup goes the way any selected file goes to the Recycle Bin: held by its name in its
// folder, never through a link standing there.
std::optional<std::string> move_backup_to_recycle_bin(platform::FileRemover& remover, const std::string& path) {
  auto held = remover.hold(path);
  if (!held) return recycle_bin_failure_text(held.error());
  auto meta = (*held)->metadata();
  if (!meta) return recycle_bin_failure_text(meta.error());
  if (auto failure = (*held)->move_to_recycle_bin(meta->length)) return recycle_bin_failure_text(*failure);
  return std::nullopt;
}

// Why a value is left alone: each case says what Kelpa found, never more than it knows.
std::optional<std::string_view> refusal_for(StartupProgramState state) {
  switch (state) {
    case StartupProgramState::Missing: return std::nullopt;
    case StartupProgramState::Present: return kStartupProgramPresent;
    case StartupProgramState::UnsetVariable: return kStartupVariableUnset;
    case StartupProgramState::NotAbsolute: return kStartupProgramNotAbsolute;
    case StartupProgramState::DriveAbsent: return kStartupDriveAbsent;
    case StartupProgramState::CannotTell: return kStartupProgramUnchecked;
  }
  return kStartupProgramUnchecked;
}

}  // namespace

std::string user_temp_folder(const platform::Environment& env, std::string_view home) {
  if (auto tmp = non_empty_var(env, "TMP")) return *tmp;
  if (auto temp = non_empty_var(env, "TEMP")) return *temp;
  return local_appdata_path(env, home, "Temp");
}

RemovalOutcome remove_startup_entry(const platform::Platform& platform, std::string_view home, std::string_view path) {
  std::string_view rest = path.substr(kStartupPrefix.size());
  size_t slash = rest.find('/');
  const StartupList* list = slash == std::string_view::npos ? nullptr : startup_list(rest.substr(0, slash));
  if (!list) return failed(kUnrecognisedStartupEntry);
  std::string_view name = rest.substr(slash + 1);

  auto key = platform.registry.open_user_key(list->key);
  if (!key) return failed(kStartupListNotOpened);
  // Gone since the scan: nothing to do and nothing to say. A list that cannot be read is said.
  auto value = (*key)->value(name);
  if (!value && value.error().kind == platform::IoErrorKind::NotFound) return {};
  if (!value) return failed("Couldn't read the startup list: " + value.error().description + ". Nothing was changed.");
  if (auto refusal = refusal_for(check_startup_program(platform.env, platform.fs, *value).state)) {
    return failed(*refusal);
  }

  // No entry is ever deleted without its backup in the Recycle Bin.
  std::string backup = win_path::canonical(
      win_path::join(user_temp_folder(platform.env, home), startup_backup_file_name(name)));
  if (platform.fs.replace_file(backup, startup_backup_text(*list, *value))) return failed(kStartupBackupFailed);
  if (auto failure = move_backup_to_recycle_bin(platform.remover, backup)) return RemovalOutcome::failed(*failure);
  if ((*key)->delete_value(name)) return failed(kStartupEntryNotRemoved);
  return {};
}

}  // namespace kelpa
