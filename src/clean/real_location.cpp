/*
 * Resolves, once per run, the home folder, the Windows folder and each drive root to its real
 * place, and the Keep List through kept_places. refusal then judges a real path against these, and
 * the first rule that matches gives the text. kept_inside lists the Keep List places that lie
 * below a folder.
 */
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
  // When the real place cannot be found, the folder is still judged by its canonical spelling
  // rather than dropped.
  return fs.real_location(folder).value_or(win_path::canonical(folder));
}

}  // namespace

RealLocationRules::RealLocationRules(const platform::Platform& platform, const std::string& home,
                                     const std::vector<std::string>& drive_roots, const KeepList& keep_list)
    : platform_(platform), case_sensitive_(platform.fs.case_sensitive()) {
  const platform::FileSystem& fs = platform.fs;
  roots_.home = real_or_written(fs, home);
  roots_.windows = real_or_written(fs, windows_folder(platform.env));
  for (const auto& root : drive_roots) roots_.drives.push_back(real_or_written(fs, root));
  set_keep_list(keep_list);
}

void RealLocationRules::set_keep_list(const KeepList& keep_list) { keep_ = kept_places(platform_.fs, keep_list); }

std::optional<std::string_view> RealLocationRules::refusal(std::string_view real_path) const {
  // An empty real path is a place no drive names, so it is refused as outside; the checks run in
  // this order, so a kept path that is also in use records the Keep List text.
  if (real_path.empty() || !inside_allowed_roots(real_path, roots_, case_sensitive_)) return kOutsideSkip;
  if (matches_keep_list(real_path, keep_)) return kKeepListSkip;
  if (is_protected_path(real_path)) return kProtectedSkip;
  if (!is_not_in_use(platform_, real_path)) return kInUseSkip;
  return std::nullopt;
}

std::vector<std::string> RealLocationRules::kept_inside(std::string_view real_folder) const {
  // With the trailing slash only keys strictly below the folder match, not the folder itself or a
  // sibling whose name merely starts the same.
  std::string folder = keep_list_key(real_folder) + "/";
  std::vector<std::string> inside;
  for (const auto& entry : keep_) {
    if (entry.key.starts_with(folder)) inside.push_back(win_path::canonical(entry.place));
  }
  return inside;
}

}  // namespace kelpa
