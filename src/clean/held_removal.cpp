#include "clean/held_removal.h"

#include <vector>

#include "base/win_path.h"
#include "clean/friendly_io_error.h"
#include "clean/protected_paths.h"
#include "clean/recycle_bin.h"
#include "scan/size_rules.h"
#include "scan/walkers.h"

namespace kelpa {
namespace {

void add(Freed& total, const Freed& part) {
  total.reclaimed += part.reclaimed;
  total.trashed += part.trashed;
  if (part.failure) total.failure = part.failure;
}

bool is_real_folder(const platform::FileMeta& meta) { return meta.is_directory() && !meta.is_name_surrogate(); }

// One entry inside a folder being cleaned around kept paths.
Freed clean_child(const platform::Platform& platform, const RealLocationRules& rules, const std::string& child,
                  bool to_recycle_bin) {
  Freed freed;
  auto held = platform.remover.hold(child);
  if (!held) {
    if (!names_nothing(held.error())) freed.failure = friendly_io_error(held.error());
    return freed;
  }
  platform::HeldEntry& entry = **held;
  auto own = entry.metadata();
  if (!own || rules.refusal(entry.real_path())) return freed;
  if (is_real_folder(*own)) {
    if (!rules.kept_inside(entry.real_path()).empty()) {
      return clean_around(platform, rules, entry.real_path(), to_recycle_bin);
    }
    FolderSurvey survey = survey_folder_for_removal(platform, entry.real_path());
    if (survey.holds_protected) return freed;
    return remove_held(platform, entry, *own, survey.bytes, to_recycle_bin);
  } else if (!rules.kept_inside(entry.real_path()).empty()) {
    // A link on the way to a kept path stays, and so does what it leads to.
    return freed;
  }
  return remove_held(platform, entry, *own, 0, to_recycle_bin);
}

}  // namespace

bool names_nothing(const platform::IoError& error) {
  return error.kind == platform::IoErrorKind::NotFound || error.code == 2u || error.code == 3u;
}

Freed remove_held(const platform::Platform& platform, platform::HeldEntry& entry, const platform::FileMeta& own,
                  uint64_t folder_bytes, bool to_recycle_bin) {
  Freed freed;
  if (to_recycle_bin) {
    const std::string& path = entry.real_path();
    uint64_t size = is_real_folder(own) ? folder_bytes : size_on_disk(platform.fs, path, own.length);
    if (auto failure = entry.move_to_recycle_bin()) {
      freed.failure = recycle_bin_failure_text(failure->description);
    } else {
      freed.trashed = size;
    }
    return freed;
  }
  platform::Removal removal = entry.remove(is_real_folder(own));
  freed.reclaimed = removal.bytes;
  if (removal.failure) freed.failure = friendly_io_error(*removal.failure);
  return freed;
}

Freed clean_around(const platform::Platform& platform, const RealLocationRules& rules, std::string_view real_folder,
                   bool to_recycle_bin) {
  Freed freed;
  std::vector<std::string> children;
  auto unlisted = platform.fs.list_dir(
      real_folder, [&](const platform::DirEntry& entry) { children.push_back(win_path::join(real_folder, entry.name)); });
  if (unlisted) {
    freed.failure = friendly_io_error(*unlisted);
    return freed;
  }
  for (const auto& child : children) {
    add(freed, clean_child(platform, rules, child, to_recycle_bin));
    if (freed.failure) break;
  }
  return freed;
}

}  // namespace kelpa
