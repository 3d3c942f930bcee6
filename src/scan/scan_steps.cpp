/*
 * Builds the scan's table of steps, in the order their status texts are shown, each pairing a text
 * with the function that fills one category or with none. The driver announces every entry's text,
 * including those with no function, so the progress keeps its order. The small functions defined
 * here either set shared state on the step's view (the clock reading, the user's folders, the
 * extra roots) or wrap one call into a scanner and store its category.
 */
#include "scan/scan_steps.h"

#include "clean/git_refs_scan.h"
#include "clean/recycle_bin.h"
#include "lib/host_services.h"
#include "scan/path_helpers.h"
#include "scan/win_path.h"
#include "scanners/location_steps.h"
#include "scanners/project_steps.h"

namespace kelpa {
namespace {

// Takes the clock once for the steps that judge ages, so they all compare against the same moment.
void take_now(ScanState& s) { s.now = s.app.platform.clock.wall_seconds(); }

// Downloads, Desktop and Documents of the home folder, then OneDrive's Desktop and Documents.
void gather_user_roots(ScanState& s) {
  for (const char* name : {"Downloads", "Desktop", "Documents"}) s.user_roots.push_back(win_path::join(s.home, name));
  // With the variable set, OneDrive's two folders follow the three home folders for five roots in
  // all; without it, only the three.
  if (auto one_drive = non_empty_var(s.app.platform.env, "OneDrive")) {
    for (const char* name : {"Desktop", "Documents"}) s.user_roots.push_back(win_path::join(*one_drive, name));
  }
}

void find_idle_project_deps(ScanState& s) {
  // The extra roots are placed on the state before fill_project_deps is called.
  s.extra_roots = selected_extra_roots(s.app);
  fill_project_deps(s);
}

// Waits on the project search through project_dirs, then replaces the git_refs category as a
// whole.
void find_dead_git_refs(ScanState& s) { s.results.git_refs = scan_git_refs(s.app.platform, s.project_dirs, s.progress); }

void query_recycle_bin(ScanState& s) { s.results.trash = recycle_bin_category(s.app.platform.recycle_bin); }

}  // namespace

// A null run still announces its text and leaves its category empty.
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
    {"Scanning Large & Old Files...", gather_user_roots},
    {"Finding duplicate files...", nullptr},
    {"Scanning Idle Project Dependencies...", find_idle_project_deps},
    {"Scanning build output...", fill_build_artifacts},
    {"Scanning virtual machine images...", fill_vm_images},
    {"Checking installed toolchains...", nullptr},
    {"Checking for orphaned tool caches...", add_orphaned_workspaces},
    {"Checking Xcode simulators...", nullptr},
    {"Checking iPhone and iPad files...", nullptr},
    {"Checking Docker...", nullptr},
    {"Checking AI agent history...", nullptr},
    {"Reviewing Downloads...", nullptr},
    {"Checking repositories for dead git refs...", find_dead_git_refs},
    {"Checking local snapshots...", nullptr},
}};

}  // namespace kelpa
