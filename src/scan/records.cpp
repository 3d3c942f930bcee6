#include "scan/records.h"

namespace kelpa {

const char* reclaim_text(Reclaim r) {
  switch (r) {
    case Reclaim::Free: return "free";
    case Reclaim::Costly: return "costly";
    case Reclaim::Judgment: return "judgment";
    case Reclaim::ReportOnly: return "reportOnly";
  }
  return "free";
}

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

void to_json(Json& j, const SubItem& v) {
  j = Json::object();
  j["name"] = v.name;
  j["path"] = v.path;
  j["size"] = v.size;
  j["type"] = v.type;
  if (!v.confidence.empty()) j["confidence"] = v.confidence;
}

void to_json(Json& j, const ScanItem& v) {
  j = Json::object();
  j["categoryName"] = v.category_name;
  j["path"] = v.path;
  j["size"] = v.size;
  j["subItems"] = v.sub_items;
  if (v.explanation) j["explanation"] = *v.explanation;
  j["reclaim"] = reclaim_text(v.reclaim);
}

void to_json(Json& j, const ScanCategory& v) {
  j = Json::object();
  j["size"] = v.size;
  j["items"] = v.items;
}

void to_json(Json& j, const FileEntry& v) {
  j = Json::object();
  j["name"] = v.name;
  j["path"] = v.path;
  j["size"] = v.size;
  j["type"] = v.type;
  j["atime"] = v.atime;
  j["mtime"] = v.mtime;
}

void to_json(Json& j, const FileCategory& v) {
  j = Json::object();
  j["size"] = v.size;
  j["items"] = v.items;
}

void to_json(Json& j, const Snapshot& v) {
  j = Json::object();
  j["id"] = v.id;
  j["name"] = v.name;
  j["date"] = v.date;
  j["size"] = v.size;
}

void to_json(Json& j, const SnapshotsCategory& v) {
  j = Json::object();
  j["size"] = v.size;
  j["items"] = v.items;
  j["supported"] = v.supported;
  j["requiresAdmin"] = v.requires_admin;
}

void to_json(Json& j, const ScanResults& v) {
  j = Json::object();
  // The file lists sit between duplicates and snapshots; every other key is a ScanCategory.
  for (const auto& field : kScanCategoryFields) j[field.key] = v.*field.member;
  j["largeFiles"] = v.large_files;
  j["oldFiles"] = v.old_files;
  j["snapshots"] = v.snapshots;
}

void to_json(Json& j, const ScanProgress& v) {
  j = Json::object();
  j["path"] = v.path;
  j["bytesScanned"] = v.bytes_scanned;
}

std::string to_json_text(const Json& j) {
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace kelpa
