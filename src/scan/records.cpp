/*
 * Holds the path check that decides which entries may become rows, the text form of Reclaim, and
 * the table pairing each ScanCategory field of ScanResults with its JSON key. The table's order is
 * the order records_json.cpp writes those keys.
 */
#include "scan/records.h"

#include "base/win_path.h"
#include "platform/utf8.h"

namespace kelpa {

bool is_offerable_path(std::string_view path) {
  if (!platform::is_valid_utf8(path)) return false;
  // A special target ("recyclebin://all", "gitrefs://C:\\x") is no file name of its own.
  if (path.find("://") != std::string_view::npos) return true;
  // This is reached only when the text is valid UTF-8 and holds no "://". Any refusal from the
  // name rules makes the entry unofferable.
  return win_path::refused_name(path) == win_path::NameRefusal::None;
}

const char* reclaim_text(Reclaim r) {
  switch (r) {
    case Reclaim::Free: return "free";
    case Reclaim::Costly: return "costly";
    case Reclaim::Judgment: return "judgment";
    case Reclaim::ReportOnly: return "reportOnly";
  }
  // Reached only by a value outside the four enumerators, such as one cast from a raw byte; such a
  // value reads as "free".
  return "free";
}

// The entry order here is the key order of the scan's JSON. The count must match the extern
// declaration in records.h.
const CategoryField kScanCategoryFields[22] = {
    {"systemJunk", &ScanResults::system_junk},
    {"trash", &ScanResults::trash},
    {"developerJunk", &ScanResults::developer_junk},
    {"aiJunk", &ScanResults::ai_junk},
    {"ideJunk", &ScanResults::ide_junk},
    {"aiAppJunk", &ScanResults::ai_app_junk},
    {"creativeJunk", &ScanResults::creative_junk},
    {"appJunk", &ScanResults::app_junk},
    {"appLeftovers", &ScanResults::app_leftovers},
    {"projectDeps", &ScanResults::project_deps},
    {"buildArtifacts", &ScanResults::build_artifacts},
    {"vmImages", &ScanResults::vm_images},
    {"staleToolchains", &ScanResults::stale_toolchains},
    {"orphanedCaches", &ScanResults::orphaned_caches},
    {"downloadsClutter", &ScanResults::downloads_clutter},
    {"gitRefs", &ScanResults::git_refs},
    {"startupItems", &ScanResults::startup_items},
    {"agentSessions", &ScanResults::agent_sessions},
    {"simulators", &ScanResults::simulators},
    {"appleDeviceFiles", &ScanResults::apple_device_files},
    {"dockerData", &ScanResults::docker_data},
    {"duplicates", &ScanResults::duplicates},
};

}  // namespace kelpa
