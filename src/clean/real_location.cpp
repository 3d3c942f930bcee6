#include "clean/real_location.h"

#include "base/win_path.h"
#include "clean/clean_messages.h"
#include "clean/protected_paths.h"
#include "scan/keep_list.h"
#include "scan/size_rules.h"

namespace kelpa {
namespace {

// A folder at its real place, or as written when it cannot be found.
std::string real_or_written(const platform::FileSystem& fs, const std::string& folder) {
  return fs.real_location(folder).value_or(win_path::canonical(folder));
}

}  // namespace

RealLocationRules::RealLocationRules(const platform::Platform& platform, const std::string& home,
                                     const std::vector<std::string>& drive_roots,
                                     const std::vector<std::string>& keep_list)
    : platform_(platform), case_sensitive_(platform.fs.case_sensitive()) {
  const platform::FileSystem& fs = platform.fs;
  roots_.home = real_or_written(fs, home);
  roots_.windows = real_or_written(fs, windows_folder(platform.env));
  for (const auto& root : drive_roots) roots_.drives.push_back(real_or_written(fs, root));
  set_keep_list(keep_list);
}

void RealLocationRules::set_keep_list(const std::vector<std::string>& keep_list) {
  const platform::FileSystem& fs = platform_.fs;
  keep_.clear();
  // A kept link keeps the link (its folder's real place and its own name) and what it leads to.
  for (const auto& given : keep_list) {
    const std::string entry = kept_folder_on_drive(given).value_or(given);
    keep_.push_back(entry);
    // A text with a control character names no file; the system would read only a part of it.
    if (normalize_keep_path(entry).empty() || win_path::has_control_character(entry)) continue;
    if (auto real = fs.real_location(entry)) keep_.push_back(*real);
    auto parent = win_path::parent(entry);
    auto name = win_path::file_name(entry);
    if (!parent || !name || parent->empty()) continue;
    if (auto folder = fs.real_location(*parent)) keep_.push_back(win_path::join(*folder, *name));
  }
}

std::optional<std::string_view> RealLocationRules::refusal(std::string_view real_path) const {
  if (real_path.empty() || !inside_allowed_roots(real_path, roots_, case_sensitive_)) return kOutsideSkip;
  if (matches_keep_list(real_path, keep_)) return kKeepListSkip;
  if (is_protected_path(real_path)) return kProtectedSkip;
  if (!is_not_in_use(platform_, real_path)) return kInUseSkip;
  return std::nullopt;
}

std::vector<std::string> RealLocationRules::kept_inside(std::string_view real_folder) const {
  std::string folder = keep_list_key(real_folder) + "/";
  std::vector<std::string> inside;
  for (const auto& entry : keep_) {
    if (keep_list_key(entry).starts_with(folder)) inside.push_back(win_path::canonical(entry));
  }
  return inside;
}

}  // namespace kelpa
