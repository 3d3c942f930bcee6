// The folders that belong to a Claude Code transcript follow it to the Recycle Bin, so resuming
// the session from the Trash stays possible and nothing of it is left behind.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace kelpa {

// For a transcript at ...\.claude\projects\P\S.jsonl just moved to the Recycle Bin: moves its
// companion folders there too, except a folder named "memory" and any folder on the Keep List.
// Failures are dropped; the transcript's move already succeeded and is what the user asked for.
void trash_session_companions(const platform::Platform& platform, std::string_view transcript,
                              const std::vector<std::string>& keep_paths);

}  // namespace kelpa
