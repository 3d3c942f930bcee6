// The folders that belong to a Claude Code transcript follow it to the Recycle Bin, so resuming
// the session from the Trash stays possible and nothing of it is left behind.
#pragma once

#include <cstdint>
#include <string>

#include "clean/clean_context.h"

namespace kelpa {

// For a transcript at ...\.claude\projects\P\S.jsonl (canonical text) just moved to the Recycle
// Bin: moves its companion folders there too, each taken and judged as any selected path is, and
// never a folder named "memory", one on the Keep List or one that holds a kept path. A companion
// that is a link to a folder goes as the link. Failures are dropped: the transcript's move already
// succeeded and is what the user asked for. Answers the bytes the companions took to the Recycle
// Bin: the scan offered the session with them, so the clean books them with it.
uint64_t trash_session_companions(const CleanContext& context, const std::string& transcript);

}  // namespace kelpa
