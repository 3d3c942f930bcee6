// What the scan and the cleaner use of the host's shared state.
#pragma once

#include <string>
#include <vector>

#include "lib/app.h"

namespace kelpa {

// The attached drive roots that match the user's saved selection, in drive order.
std::vector<std::string> selected_extra_roots(App& app);

// Drops the folder-size cache entries at, under and above each path. Nothing to drop until the
// folder-size cache exists.
void invalidate_prescan_cache(App& app, const std::vector<std::string>& paths);

}  // namespace kelpa
