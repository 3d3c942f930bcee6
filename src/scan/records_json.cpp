/*
 * Writes each scan record as a JSON object whose keys follow field order, leaving optional keys
 * out when they hold nothing. Nested records and vectors convert through these same overloads, and
 * to_json_text turns the tree into compact text.
 */
#include "scan/records.h"

#include <nlohmann/json.hpp>

namespace kelpa {

void to_json(Json& j, const SubItem& v) {
  // Assigning a fresh object first drops whatever j held, so a reused Json gets only these keys.
  j = Json::object();
  j["name"] = v.name;
  j["path"] = v.path;
  j["size"] = v.size;
  j["type"] = v.type;
  // confidence appears only when it is non-empty, and holdsUnmeasured only when it is true, so a
  // plain row carries just four keys.
  if (!v.confidence.empty()) j["confidence"] = v.confidence;
  if (v.holds_unmeasured) j["holdsUnmeasured"] = true;
}

void to_json(Json& j, const SharedBytes& v) {
  j = Json::object();
  j["size"] = v.size;
  j["paths"] = v.paths;
}

void to_json(Json& j, const ScanItem& v) {
  j = Json::object();
  j["categoryName"] = v.category_name;
  j["path"] = v.path;
  j["size"] = v.size;
  j["subItems"] = v.sub_items;
  if (v.explanation) j["explanation"] = *v.explanation;
  j["reclaim"] = reclaim_text(v.reclaim);
  // sharedBytes is written only when the item holds shared bytes, so an item without any keeps its
  // usual keys.
  if (!v.shared.empty()) j["sharedBytes"] = v.shared;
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
  // Only said when it happened: a scan that read everything answers the same keys as ever.
  if (v.unreadable_folders) j["unreadableFolders"] = true;
  if (v.unshown_names) j["unshownNames"] = true;
  // A zero start time is taken as unset, and the key is left out.
  if (v.scan_started_ms > 0) j["scanStartedAt"] = v.scan_started_ms;
}

void to_json(Json& j, const ScanProgress& v) {
  j = Json::object();
  j["path"] = v.path;
  j["bytesScanned"] = v.bytes_scanned;
}

// An indent of -1 writes no whitespace, and the replace handler turns invalid UTF-8 into U+FFFD
// instead of throwing.
std::string to_json_text(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace kelpa
