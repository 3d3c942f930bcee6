// Volume shadow copies (restore points), listed through vssadmin from System32 with a time-out.
// Only ids of the one braced-GUID shape are listed, and only they ever reach the tool.
//   is_valid_snapshot_id("{3808876B-C176-4E48-B7AE-04046E6CC752}") => true
//   is_valid_snapshot_id("{3808876B-C176-4E48-B7AE-04046E6CC752} /All") => false
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "scan/records.h"

namespace kelpa {

bool is_valid_snapshot_id(std::string_view id);

// By its full path, so that no program of the same name earlier in the search order is run.
std::string vssadmin_path(const platform::Environment& env);

// The copies of one listing's standard output, in its order; lines in other layouts are passed over.
std::vector<Snapshot> parse_snapshot_listing(std::string_view output);

SnapshotsCategory list_snapshots(const platform::Platform& platform);

}  // namespace kelpa
