#include "clean/session_companions.h"

#include "base/win_path.h"
#include "scan/keep_list.h"
#include "scanners/agent_sessions.h"

namespace kelpa {
namespace {

bool is_claude_transcript(std::string_view path) {
  auto name = win_path::file_name(path);
  if (!name || !is_transcript_name(*name)) return false;
  auto project = win_path::parent(path);
  auto projects = project ? win_path::parent(*project) : std::nullopt;
  if (!projects || win_path::file_name(*projects) != "projects") return false;
  auto claude = win_path::parent(*projects);
  return claude && win_path::file_name(*claude) == ".claude";
}

}  // namespace

void trash_session_companions(const platform::Platform& platform, std::string_view transcript,
                              const std::vector<std::string>& keep_paths) {
  if (!is_claude_transcript(transcript)) return;
  for (const auto& folder : session_companion_dirs(transcript)) {
    if (win_path::file_name(folder) == "memory" || matches_keep_list(folder, keep_paths)) continue;
    auto meta = platform.fs.metadata(folder, true);
    if (!meta || !meta->is_directory()) continue;
    platform.recycle_bin.move_to(folder);
  }
}

}  // namespace kelpa
