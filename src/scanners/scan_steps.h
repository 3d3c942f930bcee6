// The scan's table of steps, in the order the user sees them. Each scanner plugs in as the step
// function that fills its category; a step without a scanner leaves its category empty.
#pragma once

#include <array>

#include "scan/scan_driver.h"

namespace kelpa {

inline constexpr size_t kScanStepCount = 24;
// The last step (local snapshots) runs only when the scan asks for snapshots.
extern const std::array<ScanStep, kScanStepCount> kScanSteps;
// What the steps share, settled before the first runs: the user's folders and the project search.
void prepare_scan(ScanFacts& facts);

}  // namespace kelpa
