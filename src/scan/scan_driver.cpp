#include "scan/scan_driver.h"

#include <nlohmann/json.hpp>

#include "scan/keep_filter.h"
#include "scan/path_helpers.h"

namespace kelpa {

Expected<ScanResults> start_scan(const platform::Platform& platform, EventSink& events, ScanControl& control,
                                 const ScanOptions& options, std::span<const ScanStep> steps) {
  auto home = home_dir(platform.env);
  if (!home) return Error{std::string(kNoHomeError)};

  control.cancel.store(false);
  ProgressContext progress(events, platform.clock, control.cancel, "scan-progress");
  ScanState state{platform, *home, progress, options};

  for (const ScanStep& step : steps) {
    if (step.begin && !(step.snapshots_only && !options.scan_snapshots)) step.begin(state);
  }
  for (const ScanStep& step : steps) {
    if (step.snapshots_only && !options.scan_snapshots) continue;
    events.emit("scan-status", Json(step.status));
    if (step.run) step.run(state);
    // The throttle may have held back the step's last figures; the view then shows its true total.
    progress.settle();
  }

  if (control.cancel.load()) return Error{"cancelled"};
  drop_kept_items(state.results, options.keep_paths,
                  [&](std::string_view kept) { return kept_size_on_disk(platform, kept); });
  return std::move(state.results);
}

}  // namespace kelpa
