#include "lib/host_services.h"

#include "scan/path_helpers.h"
#include "scan/win_path.h"

namespace kelpa {

std::vector<std::string> selected_extra_roots(App& app) {
  std::vector<std::string> saved;
  {
    std::lock_guard lock(app.volumes.mutex);
    saved = app.volumes.roots;
  }
  if (saved.empty()) return {};
  std::vector<std::string> chosen;
  for (auto& root : attached_drive_roots(app.platform.env, app.platform.fs)) {
    for (const auto& entry : saved) {
      if (win_path::paths_equal(root, entry)) {
        chosen.push_back(root);
        break;
      }
    }
  }
  return chosen;
}

void invalidate_prescan_cache(App&, const std::vector<std::string>&) {}

}  // namespace kelpa
