#include "clean/protected_paths.h"

#include <string>
#include <vector>

#include "scan/keep_list.h"
#include "base/win_path.h"

namespace kelpa {

bool is_protected_path(std::string_view path) {
  std::string n = normalize_keep_path(path);
  for (std::string_view name : kProtectedNames) {
    std::string tail = "/";
    tail += name;
    if (n == name || n.ends_with(tail) || n.find(tail + "/") != std::string::npos) return true;
  }
  return false;
}

bool holds_protected_entry(const platform::FileSystem& fs, std::string_view folder) {
  std::vector<std::string> pending{std::string(folder)};
  bool found = false;
  while (!pending.empty() && !found) {
    std::string current = std::move(pending.back());
    pending.pop_back();
    fs.list_dir(current, [&](const platform::DirEntry& entry) {
      std::string child = win_path::join(current, entry.name);
      if (is_protected_path(child)) found = true;
      if (entry.is_directory() && !entry.is_name_surrogate()) pending.push_back(std::move(child));
    });
  }
  return found;
}

}  // namespace kelpa
