// Volume shadow copies (restore points), listed and deleted through vssadmin from System32, with a
// time-out on every run. Only ids of the one braced-GUID shape ever reach the tool.
//   is_valid_snapshot_id("{3808876B-C176-4E48-B7AE-04046E6CC752}") => true
//   is_valid_snapshot_id("{3808876B-C176-4E48-B7AE-04046E6CC752} /All") => false
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "clean/clean_result.h"
#include "lib/expected.h"
#include "platform/platform.h"
#include "scan/records.h"

namespace kelpa {

bool is_valid_snapshot_id(std::string_view id);

// The copies of one listing's standard output, in its order; lines in other layouts are passed over.
std::vector<Snapshot> parse_snapshot_listing(std::string_view output);

SnapshotsCategory list_snapshots(platform::Platform& platform);

// Every id is checked before the tool runs once; then each copy is deleted in turn and every
// failure is recorded as "snapshot://{id}".
Expected<CleanResult> delete_snapshots(platform::Platform& platform, const std::vector<std::string>& ids);

}  // namespace kelpa
