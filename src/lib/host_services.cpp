/*
 * Filters the attached drive roots down to those named by the saved volume selection.
 */
#include "lib/host_services.h"

#include "scan/path_helpers.h"
#include "volumes/volumes.h"

namespace kelpa {

std::vector<std::string> selected_extra_roots(App& app) {
  auto saved = snapshot_volume_selection(app);
  // With nothing saved, no drives are listed and no extra roots are returned.
  if (saved.empty()) return {};
  return keep_selected_roots(attached_drive_roots(app.platform.env, app.platform.fs), saved);
}

void invalidate_prescan_cache(App&, const std::vector<std::string>&) {}

}  // namespace kelpa
