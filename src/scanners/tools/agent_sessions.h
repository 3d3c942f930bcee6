// Conversation transcripts of Claude Code and Codex that nobody touched for at least 30 days, in
// three age bands, each row labelled with the project the session ran in and its last-change date.
//   session_companion_dirs("C:\\h\\.claude\\projects\\P\\S.jsonl")
//     => {"C:\\h\\.claude\\projects\\P\\S", "C:\\h\\.claude\\file-history\\S"}
//   session_companion_dirs("C:\\h\\.claude\\projects\\P\\...jsonl") => {}
//   session_date(86400 * 59) => "1970-03-01"
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "scan/records.h"

namespace kelpa {

struct AgeBucket {
  std::string_view label;
  uint64_t min_days;
  uint64_t max_days;
};

inline constexpr std::array<AgeBucket, 3> SESSION_AGE_BUCKETS = {{
    {"Sessions from 1-3 months ago", 30, 90},
    {"Sessions from 3-6 months ago", 90, 180},
    {"Sessions older than 6 months", 180, UINT64_MAX},
}};

// The extension is exactly "jsonl"; a name that only starts with a dot has none.
bool is_transcript_name(std::string_view name);
// The folder beside the transcript named like it, then the session's file history two levels up;
// from the path text alone, so either may be missing on disk. None for a name whose stem is "."
// or "..", "memory" (the project's memory folder), or one Windows would read as another name.
std::vector<std::string> session_companion_dirs(std::string_view transcript);
// The last name of the working folder the transcript recorded in its first 40 lines, read from its
// first few megabytes at most.
std::optional<std::string> session_project_name(const platform::FileSystem& fs, std::string_view transcript);
// The UTC calendar date of a time in seconds since 1970, as year-month-day.
std::string session_date(uint64_t seconds);

ScanCategory scan_agent_sessions(const platform::Platform& platform, std::string_view home, uint64_t now);

}  // namespace kelpa
