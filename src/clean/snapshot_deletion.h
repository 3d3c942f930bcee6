// Deletes volume shadow copies one by one through vssadmin from System32. Every id is checked
// before the tool runs once; a failure is recorded as "snapshot://{id}" and the others are still tried.
#pragma once

#include <string>
#include <vector>

#include "base/expected.h"
#include "clean/clean_result.h"
#include "platform/platform.h"

namespace kelpa {

Expected<CleanResult> delete_snapshots(const platform::Platform& platform, const std::vector<std::string>& ids);

}  // namespace kelpa
