// The scan's steps in their order. Each scanner plugs in as the step function that fills its
// category; a step without a scanner leaves its category empty.
#pragma once

#include <array>
#include <string_view>

#include "scan/scan_driver.h"

namespace kelpa {

struct ScanStep {
  std::string_view status;
  void (*run)(ScanState&);
};

inline constexpr size_t kScanStepCount = 24;
// The last step (local snapshots) runs only when the scan asks for snapshots.
extern const std::array<ScanStep, kScanStepCount> kScanSteps;

}  // namespace kelpa
