/*
 * Sends the companion folders of a transcript to the Recycle Bin after the transcript itself went
 * there. First the transcript's path must have the expected shape. Then each companion folder is
 * held and judged like any selected path, checked through links to be a folder with nothing kept
 * inside, and removed, and its trashed bytes are added up.
 */
#include "clean/session_companions.h"

#include "base/win_path.h"
#include "clean/judged_hold.h"
#include "scanners/tools/agent_sessions.h"

namespace kelpa {
namespace {

bool is_claude_transcript(std::string_view path) {
  auto name = win_path::file_name(path);
  if (!name || !is_transcript_name(*name)) return false;
  auto project = win_path::parent(path);
  auto projects = project ? win_path::parent(*project) : std::nullopt;
  // The grandparent must be named exactly "projects" and its parent ".claude", compared byte for
  // byte.
  if (!projects || win_path::file_name(*projects) != "projects") return false;
  auto claude = win_path::parent(*projects);
  return claude && win_path::file_name(*claude) == ".claude";
}

}  // namespace

uint64_t trash_session_companions(const CleanContext& context, const std::string& transcript) {
  uint64_t moved = 0;
  if (!is_claude_transcript(transcript)) return moved;
  for (const auto& folder : session_companion_dirs(transcript)) {
    auto held = hold_judged(context, win_path::canonical(folder));
    if (!held) continue;
    const std::string& real = held->entry->real_path();
    auto followed = context.platform.fs.metadata(real, true);
    if (!followed || !followed->is_directory() || !context.rules.kept_inside(real).empty()) continue;
    // A companion that stays behind is only space not yet freed; the transcript's removal stands.
    moved += remove_held(*held->entry, held->survey, true).trashed;
  }
  return moved;
}

}  // namespace kelpa
