#include "scan/scan_driver.h"

#include <nlohmann/json.hpp>

#include "scan/keep_filter.h"
#include "scan/path_helpers.h"
#include "scan/scan_steps.h"

namespace kelpa {

Expected<ScanResults> start_scan(App& app, const ScanOptions& options) {
  PauseGuard guard(app);
  auto home = home_dir(app.platform.env);
  if (!home) return Error{std::string(kNoHomeError)};

  app.scan_control.cancel.store(false);
  ProgressContext progress(app.events, app.platform.clock, app.scan_control.cancel, "scan-progress");
  ScanState state{app, *home, progress, options};

  for (size_t i = 0; i < kScanStepCount; ++i) {
    bool snapshots_step = i == kScanStepCount - 1;
    if (snapshots_step && !options.scan_snapshots) break;
    app.events.emit("scan-status", Json(kScanSteps[i].status));
    if (kScanSteps[i].run) kScanSteps[i].run(state);
  }

  if (app.scan_control.cancel.load()) return Error{"cancelled"};
  drop_kept_items(state.results, options.keep_paths);
  return std::move(state.results);
}

}  // namespace kelpa
