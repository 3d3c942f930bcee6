#include "clean/held_removal.h"

#include <vector>

#include "base/win_path.h"
#include "clean/friendly_io_error.h"
#include "clean/protected_paths.h"
#include "clean/recycle_bin.h"
#include "scan/size_rules.h"

namespace kelpa {
namespace {

void add(Freed& total, const Freed& part) {
  total.reclaimed += part.reclaimed;
  total.trashed += part.trashed;
  if (part.failure) total.failure = part.failure;
  total.stopped = total.stopped || part.stopped;
  total.changed = total.changed || part.changed;
  total.changed_bytes += part.changed_bytes;
}

bool is_real_folder(const platform::FileMeta& meta) { return meta.is_directory() && !meta.is_name_surrogate(); }

// Counts a watched removal's bytes on from what the removals before it in the same clean freed.
class CountingOn final : public platform::RemovalWatch {
 public:
  CountingOn(platform::RemovalWatch* watch, const Freed& before) : watch_(watch), before_(before) {}
  bool due(uint64_t bytes) override { return watch_ && watch_->due(before_.reclaimed + bytes); }
  void removed(uint64_t bytes, std::string_view path) override { watch_->removed(before_.reclaimed + bytes, path); }
  bool stopped() override { return watch_ && watch_->stopped(); }

 private:
  platform::RemovalWatch* watch_;
  const Freed& before_;
};

// One entry inside a folder being cleaned around kept paths. A real folder on the way to a kept
// path is not removed but handed back in `route`, to be cleaned around in turn.
Freed clean_child(const platform::Platform& platform, const RealLocationRules& rules, const std::string& child,
                  bool to_recycle_bin, std::vector<std::string>& route, platform::RemovalWatch& watch,
                  const platform::KeepChanged& keep) {
  Freed freed;
  auto held = platform.remover.hold(child);
  if (!held) {
    if (!names_nothing(held.error())) freed.failure = friendly_io_error(held.error());
    return freed;
  }
  platform::HeldEntry& entry = **held;
  auto own = entry.metadata();
  if (!own || own->is_mount_point() || rules.refusal(entry.real_path())) return freed;
  if (!rules.kept_inside(entry.real_path()).empty()) {
    // A real folder on the way to a kept path is cleaned around in turn; a link on the way stays,
    // and so does what it leads to.
    if (is_real_folder(*own)) route.push_back(entry.real_path());
    return freed;
  }
  HeldSurvey survey = survey_held(platform, entry, *own, &watch);
  if (survey.stopped) {
    freed.stopped = true;
    return freed;
  }
  if (survey.holds_protected) return freed;
  if (survey.holds_mount_point) {
    route.push_back(entry.real_path());
    return freed;
  }
  return remove_held(entry, survey, to_recycle_bin, &watch, keep);
}

}  // namespace

bool names_nothing(const platform::IoError& error) { return error.kind == platform::IoErrorKind::NotFound; }

HeldSurvey survey_held(const platform::Platform& platform, const platform::HeldEntry& entry,
                       const platform::FileMeta& own, platform::RemovalWatch* watch) {
  const std::string& path = entry.real_path();
  if (!is_real_folder(own)) {
    // A file's bytes go only with its last link.
    uint64_t bytes = own.links > 1 ? 0 : size_on_disk(platform.fs, path, own.length);
    return {false, bytes, false, false, false};
  }
  // A stop ends the walk as a protected entry would, and is then told apart from one.
  bool stopped = false;
  auto flag = [watch, &stopped](std::string_view below) {
    if (watch && watch->stopped()) stopped = true;
    return stopped || is_protected_path(below);
  };
  HeldSurvey survey;
  if (auto walked = entry.survey(flag)) {
    survey = {true, walked->bytes, walked->flagged, walked->holds_mount_point, !walked->complete};
  } else {
    FolderSurvey folder = survey_folder_for_removal(platform, path, flag);
    survey = {true, folder.bytes, folder.holds_protected, folder.holds_mount_point, false};
  }
  if (stopped) survey = {.real_folder = true, .stopped = true};
  return survey;
}

Freed remove_held(platform::HeldEntry& entry, const HeldSurvey& survey, bool to_recycle_bin,
                  platform::RemovalWatch* watch, const platform::KeepChanged& keep) {
  Freed freed;
  if (to_recycle_bin) {
    if (auto failure = entry.move_to_recycle_bin(survey.bytes)) {
      freed.failure = recycle_bin_failure_text(*failure);
    } else {
      freed.trashed = entry.moved_size().value_or(survey.bytes);
    }
    return freed;
  }
  platform::Removal removal = entry.remove(survey.real_folder, watch, keep);
  // A folder's walk tells the watch itself; a lone entry is told here.
  if (watch && !survey.real_folder && !removal.failure && !removal.changed && watch->due(removal.bytes)) {
    watch->removed(removal.bytes, entry.real_path());
  }
  freed.reclaimed = removal.bytes;
  freed.stopped = removal.stopped;
  freed.changed = removal.changed;
  freed.changed_bytes = removal.changed_bytes;
  // Gone partway through by another removal (a second clean of the same folder): what this one
  // removed went, and the rest is gone too, which is no failure.
  bool finished_elsewhere = removal.failure && names_nothing(*removal.failure) && removal.bytes > 0;
  if (removal.failure && !finished_elsewhere) freed.failure = friendly_io_error(*removal.failure);
  return freed;
}

Freed clean_around(const platform::Platform& platform, const RealLocationRules& rules, std::string_view real_folder,
                   bool to_recycle_bin, platform::RemovalWatch* watch, const platform::KeepChanged& keep) {
  Freed freed;
  CountingOn counting(watch, freed);
  // Folder by folder down the ways to the kept paths, none of them held while the next is cleaned.
  std::vector<std::string> route{std::string(real_folder)};
  while (!route.empty() && !freed.failure && !freed.stopped) {
    std::string folder = std::move(route.back());
    route.pop_back();
    std::vector<std::string> children;
    auto unlisted = platform.fs.list_dir(
        folder, [&](const platform::DirEntry& entry) { children.push_back(win_path::join(folder, entry.name)); });
    if (unlisted) {
      freed.failure = friendly_io_error(*unlisted);
      break;
    }
    for (const auto& child : children) {
      freed.stopped = counting.stopped();
      if (freed.stopped) break;
      add(freed, clean_child(platform, rules, child, to_recycle_bin, route, counting, keep));
      if (freed.failure || freed.stopped) break;
    }
  }
  return freed;
}

}  // namespace kelpa
