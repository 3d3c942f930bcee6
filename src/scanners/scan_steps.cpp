#include "scanners/scan_steps.h"

#include "scanners/leftover_steps.h"
#include "scanners/location_steps.h"
#include "scanners/recycle_bin_item.h"

namespace kelpa {
namespace {

void query_recycle_bin(ScanState& s) { s.results.trash = recycle_bin_category(s.platform.recycle_bin); }

}  // namespace

const std::array<ScanStep, kScanStepCount> kScanSteps = {{
    {"Scanning System Junk...", fill_system_junk},
    {"Scanning Trash Bins...", query_recycle_bin},
    {"Scanning Developer Junk...", fill_developer_junk},
    {"Scanning AI & Python Caches...", fill_ai_junk},
    {"Scanning IDE & Editor Caches...", fill_ide_junk},
    {"Scanning AI Desktop Apps...", fill_ai_app_junk},
    {"Scanning Creative & Design Caches...", fill_creative_junk},
    {"Scanning Apps & Browsers...", fill_app_junk},
    {"Scanning Uninstalled App Leftovers...", nullptr},
    {"Checking startup items...", nullptr},
    {"Scanning Large & Old Files...", nullptr},
    {"Finding duplicate files...", nullptr},
    {"Scanning Idle Project Dependencies...", nullptr},
    {"Scanning build output...", nullptr},
    {"Scanning virtual machine images...", fill_vm_images},
    {"Checking installed toolchains...", fill_stale_toolchains},
    {"Checking for orphaned tool caches...", fill_orphaned_caches},
    {"Checking Xcode simulators...", nullptr},
    {"Checking iPhone and iPad files...", nullptr},
    {"Checking Docker...", nullptr},
    {"Checking AI agent history...", fill_agent_sessions},
    {"Reviewing Downloads...", nullptr},
    {"Checking repositories for dead git refs...", nullptr},
    {"Checking local snapshots...", nullptr, true},
}};

}  // namespace kelpa
