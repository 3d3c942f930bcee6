#include "scanners/apps/installed_apps.h"

#include <algorithm>
#include <array>
#include <vector>

#include "base/tool_output.h"
#include "base/win_path.h"
#include "platform/text_case.h"
#include "platform/utf8.h"
#include "scan/path_helpers.h"
#include "scanners/apps/expanded_text.h"
#include "scanners/apps/process_names.h"
#include "scanners/apps/registry_text.h"

namespace kelpa {
namespace {

// A key of the registry: its hive and its path there.
struct RegistryKeyPath {
  platform::RegistryRoot root;
  std::string_view key;
};

// Read only: the uninstall entries are never changed.
constexpr std::array<RegistryKeyPath, 3> kUninstallKeys = {{
    {platform::RegistryRoot::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
    {platform::RegistryRoot::LocalMachine, "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
    {platform::RegistryRoot::CurrentUser, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"},
}};

struct ProgramFolder {
  std::string_view variable;
  std::string_view fallback;  // "" when the folder is looked at only while the variable is set
  std::string_view relative;
};

constexpr std::string_view kProgramDataFallback = "C:\\ProgramData";

constexpr std::array<ProgramFolder, 4> kProgramFolders = {{
    {"ProgramFiles", "C:\\Program Files", ""},
    {"ProgramFiles(x86)", "C:\\Program Files (x86)", ""},
    {"ProgramData", kProgramDataFallback, ""},
    {"LOCALAPPDATA", "", "Programs"},
}};

// PowerShell starts slowly and the package list can take a while on a machine with many packages.
constexpr uint64_t kPackageQueryTimeoutMs = 60'000;

void add_name(InstalledAppIndex& index, std::string_view text) {
  std::string name = normalize_app_name(text);
  if (!name.empty()) index.installed_names.insert(std::move(name));
}

void add_uninstall_entries(const platform::Registry& registry, InstalledAppIndex& index) {
  for (const auto& [root, key] : kUninstallKeys) {
    auto subkeys = registry.subkeys(root, key);
    if (!subkeys) continue;
    for (const auto& subkey : *subkeys) {
      auto value = registry.value(root, std::string(key) + "\\" + subkey, "DisplayName");
      if (!value) continue;
      if (auto name = registry_text(*value)) add_name(index, *name);
    }
  }
}

// Each folder of `path` by its name and each program file by its name without ".exe"; a link
// counts as what it leads to.
void add_folder_entries(const platform::Platform& platform, const std::string& path, InstalledAppIndex& index) {
  std::vector<platform::DirEntry> entries;
  if (platform.fs.list_dir(path, [&](const platform::DirEntry& e) { entries.push_back(e); })) return;
  for (const auto& entry : entries) {
    platform::FileMeta meta = entry;
    if (entry.is_name_surrogate()) {
      auto target = platform.fs.metadata(win_path::join(path, entry.name), true);
      if (!target) continue;
      meta = *target;
    }
    if (meta.is_directory()) {
      add_name(index, entry.name);
    } else if (unicode_lower(entry.name).ends_with(".exe")) {
      add_name(index, std::string_view(entry.name).substr(0, entry.name.rfind('.')));
    }
  }
}

void add_program_folders(const platform::Platform& platform, InstalledAppIndex& index) {
  for (const auto& folder : kProgramFolders) {
    auto base = platform.env.var(folder.variable);
    if (!base && folder.fallback.empty()) continue;
    std::string text = base ? *base : std::string(folder.fallback);
    add_folder_entries(platform, folder.relative.empty() ? text : win_path::join(text, folder.relative), index);
  }
}

// Scoop installs each app into a folder of its own under "apps" of its root: the user's root is
// SCOOP when set, else "scoop" in the home folder; the root of apps installed for every user is
// SCOOP_GLOBAL when set, else "scoop" in ProgramData.
void add_scoop_apps(const platform::Platform& platform, std::string_view home, InstalledAppIndex& index) {
  const platform::Environment& env = platform.env;
  std::vector<std::string> roots;
  if (auto root = non_empty_var(env, "SCOOP")) {
    roots.push_back(*root);
  } else if (!home.empty()) {
    roots.push_back(win_path::join(home, "scoop"));
  }
  std::string program_data = non_empty_var(env, "ProgramData").value_or(std::string(kProgramDataFallback));
  roots.push_back(non_empty_var(env, "SCOOP_GLOBAL").value_or(win_path::join(program_data, "scoop")));
  for (const auto& root : roots) add_folder_entries(platform, win_path::join(root, "apps"), index);
}

// The package families the package query prints; its output counts only when it ran to the end
// and exited with code 0, in valid UTF-8, so a failed query never makes every Store folder look
// uninstalled.
void add_store_packages(const platform::Platform& platform, InstalledAppIndex& index) {
  auto output = platform.processes.run(
      system_program(platform.env, "System32\\WindowsPowerShell\\v1.0\\powershell.exe"),
      {"-NoProfile", "-Command", "Get-AppxPackage | Select -Expand PackageFamilyName"}, kPackageQueryTimeoutMs);
  if (!output || output->exit_code != 0 || !platform::is_valid_utf8(output->out)) return;
  for (std::string_view line : output_lines(output->out)) {
    std::string_view family = trim_space(line);
    if (family.empty()) continue;
    index.package_families.insert(unicode_lower(family));
    add_name(index, family.substr(0, family.find('_')));
  }
}

// Where Windows keeps the variables it sets at logon: the user's, then the machine's.
constexpr std::array<RegistryKeyPath, 2> kStoredVariables = {{
    {platform::RegistryRoot::CurrentUser, "Environment"},
    {platform::RegistryRoot::LocalMachine, "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment"},
}};

// The variables as a logon sets them: the stored ones first, then this program's own, which
// lacks what was stored since it started (a tool installed while it ran). A stored value that
// names variables is expanded once, with this program's own, as Windows expands it from those
// already set.
class StoredEnvironment final : public platform::Environment {
 public:
  explicit StoredEnvironment(const platform::Platform& platform) : platform_(platform) {}

  std::optional<std::string> var(std::string_view name) const override {
    for (const auto& [root, key] : kStoredVariables) {
      auto stored = platform_.registry.value(root, key, name);
      if (!stored) continue;
      auto text = registry_text(*stored);
      if (!text) continue;
      if (stored->type == platform::kRegExpandSz) return expand_variables(platform_.env, *text);
      return text;
    }
    return platform_.env.var(name);
  }

 private:
  const platform::Platform& platform_;
};

// The user's own Path as stored, which holds what a tool added since this program started, and the
// PATH this program was started with. The stored entries are expanded as at logon; the inherited
// ones were. An entry that is no absolute Windows path (the POSIX stand-in's own PATH) names no
// folder here. Where an entry on a local drive really lies is read too; a network folder is never
// waited for.
void add_path_folders(const platform::Platform& platform, InstalledAppIndex& index) {
  const StoredEnvironment stored_env(platform);
  struct PathList {
    std::string text;
    const platform::Environment& env;
  };
  std::vector<PathList> lists;
  if (auto stored = platform.registry.value(platform::RegistryRoot::CurrentUser, "Environment", "Path")) {
    if (auto text = registry_text(*stored)) lists.push_back({std::move(*text), stored_env});
  }
  if (auto inherited = platform.env.var("PATH")) lists.push_back({std::move(*inherited), platform.env});
  for (const auto& [text, env] : lists) {
    std::string_view list = text;
    while (!list.empty()) {
      size_t end = std::min(list.find(';'), list.size());
      auto folder = expand_variables(env, trim_quotes(trim_space(list.substr(0, end))));
      list.remove_prefix(std::min(end + 1, list.size()));
      if (!folder || !win_path::is_absolute(*folder) || win_path::has_control_character(*folder)) continue;
      auto prefix = win_path::parse_prefix(*folder);
      if (prefix && prefix->drive != 0 &&
          platform.fs.drive_type(std::string(1, prefix->drive) + ":\\") == platform::DriveType::Fixed) {
        if (auto real = platform.fs.real_location(*folder)) index.path_folders.push_back(std::move(*real));
      }
      index.path_folders.push_back(std::move(*folder));
    }
  }
}

}  // namespace

InstalledAppIndex build_installed_app_index(const platform::Platform& platform, std::string_view home) {
  InstalledAppIndex index;
  add_uninstall_entries(platform.registry, index);
  add_program_folders(platform, index);
  add_scoop_apps(platform, home, index);
  for (const auto& name : running_process_names(platform.processes, platform.env)) index.installed_names.insert(name);
  add_store_packages(platform, index);
  add_path_folders(platform, index);
  return index;
}

}  // namespace kelpa
