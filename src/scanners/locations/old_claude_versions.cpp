/*
 * Finds older Claude Code builds to offer for removal. scan_old_claude_versions names two version
 * folders and reads where home\.local\bin\claude.exe points through claude_link_target. It hands
 * both to claude_version_candidates. For each folder, old_versions parses entry names as dotted
 * numbers, sorts them, drops the one sorted last and any entry that holds the link target. Each
 * remaining path becomes a row through sub_item_for_path. The item exists only when the rows add
 * up to more than zero bytes.
 */
#include "scanners/locations/old_claude_versions.h"

#include "base/win_path.h"
#include "platform/text_case.h"
#include "scan/orderings.h"
#include "scan/path_helpers.h"
#include "scan/walkers.h"
#include "scanners/catalog.h"

namespace kelpa {
namespace {

// A junction's stored target may begin with this prefix; resolved_link_target strips it so the
// rest parses as an ordinary drive path.
constexpr std::string_view kNtPrefix = "\\??\\";
constexpr std::string_view kItemName = "Old Claude Code Versions";

}  // namespace

// Accepts one dotted field: an optional '+', then one or more ASCII digits up to UINT32_MAX. "+12"
// gives 12, while "", "+" and "1a" fail. Accumulating in 64 bits means the last multiply cannot
// wrap before the check, so "4294967296" fails on its final digit.
std::optional<uint32_t> parse_version_parts(std::string_view piece) {
  if (piece.starts_with('+')) piece.remove_prefix(1);
  if (piece.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : piece) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

// Every trailing ".exe" is stripped, then each '.'-separated field must parse. "2.0.1.exe" gives
// {2, 0, 1}, and "2.0" gives {2, 0}. "12" fails for having one part, and "2..1" fails on its empty
// field. The stored path joins the unstripped name.
std::optional<VersionRecord> parse_version_entry(std::string_view folder, std::string_view name) {
  std::string_view stem = name;
  while (stem.ends_with(".exe")) stem.remove_suffix(4);
  VersionRecord record;
  while (true) {
    size_t dot = stem.find('.');
    auto part = parse_version_parts(stem.substr(0, dot));
    if (!part) return std::nullopt;
    record.parts.push_back(*part);
    if (dot == std::string_view::npos) break;
    stem.remove_prefix(dot + 1);
  }
  if (record.parts.size() < 2) return std::nullopt;
  record.path = win_path::join(folder, name);
  return record;
}

// Files and folders alike are kept when their names parse; the rest are skipped silently, and the
// order is left to callers to sort.
std::vector<VersionRecord> version_dir_records(const platform::FileSystem& fs, std::string_view folder) {
  std::vector<VersionRecord> records;
  fs.list_dir(folder, [&](const platform::DirEntry& entry) {
    if (auto record = parse_version_entry(folder, entry.name)) records.push_back(std::move(*record));
  });
  return records;
}

std::string resolved_link_target(std::string_view link, std::string_view target) {
  if (target.starts_with(kNtPrefix)) target.remove_prefix(kNtPrefix.size());
  std::string whole(target);
  // Only a target with neither a root nor a drive or UNC prefix counts as relative; it is joined
  // to the link's folder, or to "" when the link has no parent.
  if (!win_path::has_root(target) && !win_path::parse_prefix(target)) {
    whole = win_path::join(win_path::parent(link).value_or(""), target);
  }
  // Prefix and root collect in head and names are rejoined with backslashes. ".." pops a kept name
  // but never climbs past the root: "C:\a\..\..\b" gives "C:\b".
  std::string head;
  std::vector<std::string_view> names;
  for (const auto& part : win_path::components(whole)) {
    switch (part.kind) {
      case win_path::ComponentKind::Prefix: head += part.text; break;
      case win_path::ComponentKind::RootDir: head += '\\'; break;
      case win_path::ComponentKind::CurDir: break;
      case win_path::ComponentKind::ParentDir:
        if (!names.empty()) names.pop_back();
        break;
      case win_path::ComponentKind::Normal: names.push_back(part.text); break;
    }
  }
  std::string out = head;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += '\\';
    out += names[i];
  }
  return out;
}

std::optional<std::string> claude_link_target(const platform::FileSystem& fs, std::string_view home) {
  const std::string link = win_path::join(home, ".local/bin/claude.exe");
  auto meta = fs.metadata(link, false);
  // Only a name-surrogate reparse point is read; a plain file or a missing launcher yields
  // nullopt, and then no version is held back for it.
  if (!meta || !meta->is_name_surrogate()) return std::nullopt;
  auto target = fs.read_link(link);
  if (!target) return std::nullopt;
  return resolved_link_target(link, *target);
}

std::vector<std::string> old_versions(const platform::FileSystem& fs, std::string_view folder,
                                      const std::optional<std::string>& excluded) {
  auto records = version_dir_records(fs, folder);
  sort_versions(records);
  // The record sort_versions places last is dropped and so always stays on disk; an empty or
  // unreadable folder yields no paths.
  if (!records.empty()) records.pop_back();
  const std::string excluded_lower = excluded ? unicode_lower(*excluded) : std::string();
  std::vector<std::string> paths;
  for (auto& record : records) {
    // Both sides are lower-cased, and a record is skipped when its path is a whole-component
    // prefix of the target. The version folder containing the launched build therefore stays, not
    // only an exact match.
    if (excluded && win_path::starts_with_components(excluded_lower, unicode_lower(record.path))) continue;
    paths.push_back(std::move(record.path));
  }
  return paths;
}

std::vector<SubItem> claude_version_candidates(const platform::Platform& platform,
                                               const std::vector<std::string>& folders,
                                               const std::optional<std::string>& excluded, ProgressContext& context,
                                               bool skip_node_modules) {
  std::vector<SubItem> rows;
  for (const auto& folder : folders) {
    for (const auto& path : old_versions(platform.fs, folder, excluded)) {
      if (auto row = sub_item_for_path(platform, path, context, skip_node_modules)) rows.push_back(std::move(*row));
    }
  }
  return rows;
}

std::optional<ScanItem> scan_old_claude_versions(const platform::Platform& platform, std::string_view home,
                                                 ProgressContext& context, bool skip_node_modules) {
  // This first folder is also the item's shown path, even when every row comes from the roaming
  // folder.
  const std::string first = win_path::join(home, ".local/share/claude/versions");
  std::vector<std::string> folders{first, roaming_appdata_path(platform.env, home, "Claude/claude-code")};
  auto rows = claude_version_candidates(platform, folders, claude_link_target(platform.fs, home), context,
                                        skip_node_modules);
  uint64_t size = 0;
  for (const auto& row : rows) size += row.size;
  // Versions that measure zero bytes, or none at all, produce no item.
  if (size == 0) return std::nullopt;
  std::optional<std::string> explanation;
  if (auto text = item_description(kItemName)) explanation = std::string(*text);
  return ScanItem{std::string(kItemName), first, size, std::move(rows), explanation, Reclaim::Free};
}

}  // namespace kelpa
