#include "scanners/scan_steps.h"

#include "scanners/git_refs_scan.h"
#include "scanners/leftover_steps.h"
#include "scanners/location_steps.h"
#include "scanners/project_steps.h"
#include "scanners/recycle_bin_item.h"

namespace kelpa {
namespace {

void query_recycle_bin(ScanState& s) { s.results.trash = recycle_bin_category(s.platform.recycle_bin); }

// The scan's one reading of the clock, which every step that judges ages shares.
void take_now(ScanState& s) { s.now = s.platform.clock.wall_seconds(); }

void find_dead_git_refs(ScanState& s) { s.results.git_refs = scan_git_refs(s.platform, s.project_dirs, s.progress); }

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
    {"Checking startup items...", take_now},
    {"Scanning Large & Old Files...", nullptr},
    {"Finding duplicate files...", nullptr},
    {"Scanning Idle Project Dependencies...", fill_project_deps},
    {"Scanning build output...", fill_build_artifacts},
    {"Scanning virtual machine images...", fill_vm_images},
    {"Checking installed toolchains...", fill_stale_toolchains},
    {"Checking for orphaned tool caches...", fill_orphaned_caches},
    {"Checking Xcode simulators...", nullptr},
    {"Checking iPhone and iPad files...", nullptr},
    {"Checking Docker...", nullptr},
    {"Checking AI agent history...", fill_agent_sessions},
    {"Reviewing Downloads...", nullptr},
    {"Checking repositories for dead git refs...", find_dead_git_refs},
    {"Checking local snapshots...", nullptr, true},
}};

}  // namespace kelpa
