#include "clean/clean_files.h"

#include <unordered_set>

#include <nlohmann/json.hpp>

#include "clean/clean_messages.h"
#include "clean/friendly_io_error.h"
#include "clean/keep_list.h"
#include "clean/protected_paths.h"
#include "clean/recycle_bin.h"
#include "clean/safety.h"
#include "clean/special_targets.h"
#include "lib/host_services.h"
#include "scan/path_helpers.h"
#include "scan/walkers.h"

namespace kelpa {
namespace {

// One run's totals and records; `failed` is set by the first failure that stops the run.
struct Run {
  CleanResult result;
  bool stop_on_failure = true;
  bool failed = false;

  void skip(const std::string& path, std::string_view message) {
    result.errors.push_back({path, std::string(message)});
  }
  void fail(const std::string& path, std::string message) {
    result.errors.push_back({path, std::move(message)});
    if (stop_on_failure) failed = true;
  }
};

void book(Run& run, const std::string& path, const RemovalOutcome& outcome) {
  switch (outcome.kind) {
    case RemovalOutcome::Kind::Freed: run.result.reclaimed_bytes += outcome.bytes; break;
    case RemovalOutcome::Kind::Skipped: run.skip(path, outcome.message); break;
    case RemovalOutcome::Kind::Failed: run.fail(path, outcome.message); break;
    case RemovalOutcome::Kind::Nothing: break;
  }
}

// A file-system path, after the Keep List and the protected names.
void clean_plain_path(Run& run, CleanContext& context, const std::string& path, bool to_recycle_bin) {
  const platform::Platform& platform = context.app.platform;
  if (!is_within_allowed_roots(platform.env, path, context.home, context.roots)) return run.skip(path, kOutsideSkip);
  // Gone since the scan: nothing to do and nothing to say.
  if (!platform.fs.metadata(path, true)) return;
  if (!is_not_in_use(platform, path)) return run.skip(path, kInUseSkip);
  auto own = platform.fs.metadata(path, false);
  if (!own) {
    return run.skip(path, friendly_io_error({std::nullopt, platform::IoErrorKind::NotFound, ""}));
  }
  bool real_folder = own->is_directory() && !own->is_symlink();
  if (real_folder && holds_protected_entry(platform.fs, path)) return run.skip(path, kProtectedSkip);
  uint64_t size = real_folder ? dir_size_on_disk(platform, path, 0) : size_on_disk(platform.fs, path, own->length);

  if (to_recycle_bin) {
    if (auto failure = move_to_recycle_bin(platform.recycle_bin, path)) return run.fail(path, *failure);
    run.result.trashed_bytes += size;
    return;
  }
  auto failure = real_folder ? platform.remover.remove_tree(path) : platform.remover.remove_entry(path);
  if (failure) return run.fail(path, friendly_io_error(*failure));
  run.result.reclaimed_bytes += size;
}

}  // namespace

Expected<CleanResult> clean_files(App& app, const CleanRequest& request) {
  PauseGuard guard(app);
  auto home = home_dir(app.platform.env);
  if (!home) return Error{std::string(kNoHomeError)};
  auto roots = attached_drive_roots(app.platform.env, app.platform.fs);
  std::unordered_set<std::string> trash_set;
  if (request.trash_paths) trash_set.insert(request.trash_paths->begin(), request.trash_paths->end());
  CleanContext context{app, *home, roots};

  Run run;
  run.stop_on_failure = !request.ignore_system_write_failures;
  const auto& paths = request.paths;
  size_t handled = 0;
  for (; handled < paths.size() && !run.failed; ++handled) {
    const std::string& path = paths[handled];
    CleanProgress progress{static_cast<uint32_t>(handled + 1), static_cast<uint32_t>(paths.size()), path,
                           run.result.reclaimed_bytes + run.result.trashed_bytes};
    app.events.emit("clean-progress", Json(progress));
    if (matches_keep_list(path, request.keep_paths)) {
      run.skip(path, kKeepListSkip);
    } else if (is_protected_path(path)) {
      run.skip(path, kProtectedSkip);
    } else if (const SpecialTarget* target = special_target_for(path)) {
      book(run, path, target->remove(context, path));
    } else {
      clean_plain_path(run, context, path, trash_set.count(path) > 0);
    }
  }
  if (run.failed && handled < paths.size()) {
    run.result.untouched_paths.assign(paths.begin() + static_cast<std::ptrdiff_t>(handled), paths.end());
    run.result.errors.push_back({"", stop_notice(run.result.untouched_paths.size())});
  }
  invalidate_prescan_cache(app, paths);
  return run.result;
}

}  // namespace kelpa
