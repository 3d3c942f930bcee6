/*
 * Reads each of the current user's startup lists from the registry and keeps the values whose
 * program startup_program_missing names. It sorts them by name and turns each into one zero-size
 * item.
 */
#include "scanners/apps/startup_items.h"

#include "scan/orderings.h"
#include "scanners/apps/startup_program.h"

namespace kelpa {
namespace {

struct StartupEntry {
  std::string name;
  std::string path;
  std::string program;
};

ScanItem startup_item(StartupEntry entry) {
  ScanItem item;
  item.category_name = entry.name;
  item.path = entry.path;
  item.size = 0;
  // The single row reuses the item's path and carries size 0, so the item reclaims no space.
  item.sub_items.push_back(SubItem{"Starts " + entry.program + " (missing)", entry.path, 0, "file", {}});
  item.explanation = std::string(kStartupExplanation);
  item.reclaim = Reclaim::Free;
  return item;
}

}  // namespace

ScanCategory scan_startup_items(const platform::Platform& platform) {
  std::vector<StartupEntry> entries;
  for (const auto& list : kStartupLists) {
    auto values = platform.registry.values(platform::RegistryRoot::CurrentUser, list.key);
    if (!values) continue;
    for (const auto& value : *values) {
      if (auto program = startup_program_missing(platform.env, platform.fs, value)) {
        // The path is built from the list's label and the value's name, so equal names in
        // different lists still get distinct paths.
        std::string path = std::string(kStartupPrefix) + std::string(list.label) + "/" + value.name;
        entries.push_back({value.name, std::move(path), std::move(*program)});
      }
    }
  }
  sort_startup_entries_by_name(entries);
  ScanCategory category;
  for (auto& entry : entries) category.items.push_back(startup_item(std::move(entry)));
  return category;
}

}  // namespace kelpa
