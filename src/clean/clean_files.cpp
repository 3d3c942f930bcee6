#include "clean/clean_files.h"

#include <optional>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "base/win_path.h"
#include "clean/changed_since_scan.h"
#include "clean/clean_messages.h"
#include "clean/held_removal.h"
#include "clean/judged_hold.h"
#include "clean/model_store_repair.h"
#include "clean/protected_paths.h"
#include "clean/real_location.h"
#include "clean/session_companions.h"
#include "clean/special_targets.h"
#include "scan/keep_list.h"
#include "scan/path_helpers.h"

namespace kelpa {
namespace {

// One run's totals and records; `failed` is set by the first failure that stops the run,
// `cut` by a stop that came before anything of the item under way went.
struct Run {
  CleanResult result;
  bool stop_on_failure = true;
  bool failed = false;
  bool cut = false;

  void skip(const std::string& path, std::string_view message) {
    result.errors.push_back({path, std::string(message)});
  }
  void fail(const std::string& path, std::string message) {
    result.errors.push_back({path, std::move(message)});
    if (stop_on_failure) failed = true;
  }
};

// The least time between two events of one run while a folder is being removed.
constexpr uint64_t kFolderProgressNs = 100'000'000;

// Shows the removal of a large folder moving: while it runs, "clean-progress" of the same path
// position again, with the path of an entry just removed and the bytes so far, no sooner than
// kFolderProgressNs after the run's last event.
class FolderProgress final : public platform::RemovalWatch {
 public:
  FolderProgress(EventSink& events, const platform::Clock& clock, CleanProgress at, const std::atomic<bool>* stop)
      : events_(events), clock_(clock), at_(std::move(at)), last_ns_(clock.monotonic_ns()), stop_(stop) {}

  bool due(uint64_t) override { return clock_.monotonic_ns() - last_ns_ >= kFolderProgressNs; }

  void removed(uint64_t bytes, std::string_view path) override {
    CleanProgress now{at_.current, at_.total, std::string(path), at_.bytes_reclaimed + bytes};
    events_.emit("clean-progress", Json(now));
    last_ns_ = clock_.monotonic_ns();
  }

  bool stopped() override { return stop_ && stop_->load(); }

 private:
  EventSink& events_;
  const platform::Clock& clock_;
  CleanProgress at_;
  uint64_t last_ns_;
  const std::atomic<bool>* stop_;
};

void book(Run& run, const std::string& path, const RemovalOutcome& outcome) {
  switch (outcome.kind) {
    case RemovalOutcome::Kind::Freed:
      run.result.reclaimed_bytes += outcome.bytes;
      if (!outcome.message.empty()) {
        run.skip(path, outcome.message);
        run.result.errors.back().freed_bytes = outcome.bytes;
      }
      break;
    case RemovalOutcome::Kind::Skipped: run.skip(path, outcome.message); break;
    case RemovalOutcome::Kind::Failed:
      run.result.reclaimed_bytes += outcome.bytes;
      run.fail(path, outcome.message);
      run.result.errors.back().freed_bytes = outcome.bytes;
      break;
    case RemovalOutcome::Kind::Nothing: break;
  }
}

// A file-system path, after the Keep List and the protected names: judged in its canonical form,
// then held through its parent folder and judged again where it really lies, then removed through
// that held folder. The real location of what went whole; nullopt when it did not go, or went only
// around the kept paths inside it.
std::optional<std::string> remove_plain_path(Run& run, CleanContext& context, const std::string& path,
                                             const std::string& canonical, bool to_recycle_bin,
                                             platform::RemovalWatch& watch, const platform::KeepChanged& keep) {
  const RealLocationRules& rules = context.rules;
  auto held = hold_judged(context, canonical, &watch);
  if (!held) {
    if (held.error().record) {
      run.skip(path, *held.error().record);
    } else {
      run.result.gone_paths.push_back(path);
    }
    return std::nullopt;
  }
  const std::string& real = held->entry->real_path();
  const HeldSurvey& survey = held->survey;
  if (survey.stopped) {
    run.cut = true;
    return std::nullopt;
  }
  bool around = survey.real_folder && (survey.holds_mount_point || !rules.kept_inside(real).empty());
  Freed freed = around ? clean_around(context.platform, rules, real, to_recycle_bin, &watch, keep)
                       : remove_held(*held->entry, survey, to_recycle_bin, &watch, keep);
  // What went is booked also when the removal stopped midway.
  run.result.reclaimed_bytes += freed.reclaimed;
  run.result.trashed_bytes += freed.trashed;
  size_t records = run.result.errors.size();
  if (freed.failure) {
    uint64_t went = freed.reclaimed + freed.trashed;
    run.fail(path, went > 0 ? partly_removed_text(went, *freed.failure) : *freed.failure);
  } else if (freed.stopped) {
    run.skip(path, kStoppedPartwayNote);
  } else if (freed.changed) {
    run.skip(path, kChangedSinceScanNote);
    run.result.errors.back().changed_bytes = freed.changed_bytes;
  } else if (survey.holds_mount_point) {
    run.skip(path, kMountPointInsideSkip);
  } else if (!around && to_recycle_bin && survey.size_in_part) {
    run.skip(path, kSizeInPartNote);
  }
  if (run.result.errors.size() > records) run.result.errors.back().freed_bytes = freed.reclaimed + freed.trashed;
  if (around && !freed.failure && !freed.stopped) run.result.cleaned_around_paths.push_back(path);
  if (freed.failure || freed.stopped || freed.changed || around) return std::nullopt;
  return real;
}

// The Keep List each removal is judged by: the request's own entries and the stored list as it is
// right before that removal. The rules take a changed list at its real places again.
class KeepListInForce {
 public:
  KeepListInForce(const CleanRequest& request, RealLocationRules& rules)
      : request_(request), rules_(rules), entries_(request.keep_paths) {}

  // Why nothing more may be removed: the stored list cannot be read, or one of its entries cannot
  // be placed, so what it keeps cannot be told. nullopt while the list can be judged by.
  std::optional<std::string> refresh() {
    if (!request_.stored_keep_list) return std::nullopt;
    auto stored = request_.stored_keep_list();
    if (!stored) return std::string(kKeepListUnreadable);
    if (auto refusal = unplaced_keep_refusal(*stored)) return refusal;
    if (*stored == stored_) return std::nullopt;
    stored_ = std::move(*stored);
    entries_ = request_.keep_paths;
    entries_.insert(entries_.end(), stored_.begin(), stored_.end());
    rules_.set_keep_list(entries_);
    return std::nullopt;
  }
  const KeepList& entries() const { return entries_; }

 private:
  const CleanRequest& request_;
  RealLocationRules& rules_;
  KeepList entries_;
  KeepList stored_;
};

void clean_plain_path(Run& run, CleanContext& context, const std::string& path, bool to_recycle_bin,
                      platform::RemovalWatch& watch, std::optional<uint64_t> scan_started_ms) {
  const std::string canonical = win_path::canonical(path);
  platform::KeepChanged keep = changed_since_scan(context.platform, context.home, scan_started_ms, canonical);
  // Worked on since the scan, the project needs its dependencies: the folder stays whole.
  if (scan_started_ms && project_worked_on_since(context.platform.fs, canonical, *scan_started_ms / 1000)) {
    keep.changed_from_ns = 0;
  }
  auto gone = remove_plain_path(run, context, path, canonical, to_recycle_bin, watch, keep);
  if (!gone) return;
  repair_model_store(context, *gone);
  if (to_recycle_bin) run.result.trashed_bytes += trash_session_companions(context, canonical);
}

}  // namespace

Expected<CleanResult> clean_files(const platform::Platform& platform, EventSink& events, const CleanRequest& request) {
  // An entry that names no folder would be ignored by every rule: nothing goes until it is mended.
  if (auto refusal = unplaced_keep_refusal(request.keep_paths)) return Error{*refusal};
  auto home = home_dir(platform.env);
  if (!home) return Error{std::string(kNoHomeError)};
  auto roots = attached_drive_roots(platform.env, platform.fs);
  std::unordered_set<std::string> trash_set;
  if (request.trash_paths) trash_set.insert(request.trash_paths->begin(), request.trash_paths->end());
  RealLocationRules rules(platform, *home, roots, request.keep_paths);
  auto ending = request.end_programs ? platform.processes.stopped_by(*request.end_programs) : nullptr;
  CleanContext context{platform, *home, roots, rules, ending ? *ending : platform.processes};
  KeepListInForce keep(request, rules);

  Run run;
  run.stop_on_failure = !request.ignore_system_write_failures;
  const auto& paths = request.paths;
  size_t handled = 0;
  auto stopped = [&request] { return request.stop && request.stop->load(); };
  for (; handled < paths.size() && !run.failed && !stopped(); ++handled) {
    const std::string& path = paths[handled];
    CleanProgress progress{static_cast<uint32_t>(handled + 1), static_cast<uint32_t>(paths.size()), path,
                           run.result.reclaimed_bytes + run.result.trashed_bytes};
    events.emit("clean-progress", Json(progress));
    if (auto held = keep.refresh()) {
      // Without the list in force nothing can be told kept: this path and the rest stay.
      run.result.untouched_paths.assign(paths.begin() + static_cast<std::ptrdiff_t>(handled), paths.end());
      run.result.errors.push_back({"", std::move(*held)});
      return run.result;
    }
    FolderProgress watch(events, platform.clock, std::move(progress),
                         request.stop_inside_items ? request.stop : nullptr);
    if (win_path::has_control_character(path)) {
      run.skip(path, kControlCharacterSkip);
    } else if (matches_keep_list(path, keep.entries())) {
      run.skip(path, kKeepListSkip);
    } else if (is_protected_path(path)) {
      run.skip(path, kProtectedSkip);
    } else if (const SpecialTarget* target = special_target_for(path)) {
      book(run, path, target->remove(context, path));
    } else {
      clean_plain_path(run, context, path, trash_set.count(path) > 0, watch, request.scan_started_ms);
    }
    // Nothing of this path went: it is among the untouched ones.
    if (run.cut) break;
  }
  if (handled < paths.size()) {
    run.result.untouched_paths.assign(paths.begin() + static_cast<std::ptrdiff_t>(handled), paths.end());
    if (run.failed) run.result.errors.push_back({"", stop_notice(run.result.untouched_paths.size())});
  }
  return run.result;
}

}  // namespace kelpa
