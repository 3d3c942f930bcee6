/*
 * Builds the scan's step table, pairing each label with a function that writes one field of the
 * shared ScanState results. Small adapters here turn each scanner's return value into its results
 * field. prepare_scan runs once before the steps and stores the user roots and the project search
 * in the shared facts, which later steps such as the git refs check read.
 */
#include "scanners/scan_steps.h"

#include "scanners/apps/app_leftovers.h"
#include "scanners/apps/startup_items.h"
#include "scanners/locations/location_steps.h"
#include "scanners/locations/recycle_bin_item.h"
#include "scanners/outside/docker_data.h"
#include "scanners/outside/snapshot_listing.h"
#include "scanners/projects/git_refs_scan.h"
#include "scanners/projects/project_steps.h"
#include "scanners/tools/leftover_steps.h"
#include "scanners/tools/ollama_backups.h"
#include "scanners/user_files/user_file_steps.h"
#include "scanners/user_files/user_roots.h"

namespace kelpa {
namespace {

// Puts the Recycle Bin's contents into the trash category.
void query_recycle_bin(ScanState& s) { s.results.trash = recycle_bin_category(s.platform.recycle_bin); }

// The AI apps' caches, then Ollama's backup copies, which its server is asked about until the scan
// is cancelled.
void fill_ai_apps(ScanState& s) {
  // The AI apps' caches fill the category first; the Ollama backup item is appended to the same
  // category afterwards.
  fill_ai_app_junk(s);
  OllamaServer server = ollama_server(s.platform);
  // Points the server at the scan's cancel flag, so its queries stop once the user cancels.
  server.cancel = &s.progress.cancel_flag();
  if (auto item = scan_ollama_backups(s.platform, server, s.home)) {
    // The category total is raised together with the pushed item, so size stays the sum of its
    // items.
    s.results.ai_app_junk.size += item->size;
    s.results.ai_app_junk.items.push_back(std::move(*item));
  }
}

void check_docker(ScanState& s) { s.results.docker_data = scan_docker(s.platform); }

void check_snapshots(ScanState& s) { s.results.snapshots = list_snapshots(s.platform); }

// Reads the project folders found by the search that prepare_scan began.
void find_dead_git_refs(ScanState& s) { s.results.git_refs = scan_git_refs(s.platform, s.project_dirs(), s.progress); }

void find_app_leftovers(ScanState& s) {
  // Passes the user's option to skip node_modules folders on to the leftovers scan.
  s.results.app_leftovers = scan_app_leftovers(s.platform, s.home, s.progress, s.options.skip_node_modules);
}

void check_startup_items(ScanState& s) { s.results.startup_items = scan_startup_items(s.platform); }

}  // namespace

void prepare_scan(ScanFacts& facts) {
  // The user roots are stored before the project search begins.
  facts.user_roots = user_roots(facts.platform, facts.home);
  begin_project_search(facts);
}

// Entries with a null function keep their label in the list but fill nothing. The true flag on the
// last entry marks the snapshots step.
const std::array<ScanStep, kScanStepCount> kScanSteps = {{
    {"Scanning System Junk...", fill_system_junk},
    {"Scanning the Recycle Bin...", query_recycle_bin},
    {"Scanning Developer Junk...", fill_developer_junk},
    {"Scanning AI & Python Caches...", fill_ai_junk},
    {"Scanning IDE & Editor Caches...", fill_ide_junk},
    {"Scanning AI Desktop Apps...", fill_ai_apps},
    {"Scanning Creative & Design Caches...", fill_creative_junk},
    {"Scanning Apps & Browsers...", fill_app_junk},
    {"Scanning Uninstalled App Leftovers...", find_app_leftovers},
    {"Checking startup items...", check_startup_items},
    {"Scanning Large & Old Files...", fill_large_old_files},
    {"Finding duplicate files...", fill_duplicates},
    {"Scanning Idle Project Dependencies...", fill_project_deps},
    {"Scanning build output...", fill_build_artifacts},
    {"Scanning virtual machine images...", fill_vm_images},
    {"Checking installed toolchains...", fill_stale_toolchains},
    {"Checking for orphaned tool caches...", fill_orphaned_caches},
    {"Checking Xcode simulators...", nullptr},
    {"Checking iPhone and iPad files...", nullptr},
    {"Checking Docker...", check_docker},
    {"Checking AI agent history...", fill_agent_sessions},
    {"Reviewing Downloads...", fill_downloads},
    {"Checking repositories for dead git refs...", find_dead_git_refs},
    {"Checking local snapshots...", check_snapshots, true},
}};

}  // namespace kelpa
