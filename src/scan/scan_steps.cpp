#include "scan/scan_steps.h"

#include "clean/docker.h"
#include "clean/ollama_backups.h"
#include "clean/recycle_bin.h"
#include "clean/snapshots.h"
#include "lib/host_services.h"
#include "scan/path_helpers.h"
#include "scan/win_path.h"
#include "scanners/location_steps.h"

namespace kelpa {
namespace {

void take_now(ScanState& s) { s.now = s.app.platform.clock.wall_seconds(); }

// Downloads, Desktop and Documents of the home folder, then OneDrive's Desktop and Documents.
void gather_user_roots(ScanState& s) {
  for (const char* name : {"Downloads", "Desktop", "Documents"}) s.user_roots.push_back(win_path::join(s.home, name));
  if (auto one_drive = non_empty_var(s.app.platform.env, "OneDrive")) {
    for (const char* name : {"Desktop", "Documents"}) s.user_roots.push_back(win_path::join(*one_drive, name));
  }
}

void find_project_roots(ScanState& s) { s.extra_roots = selected_extra_roots(s.app); }

void query_recycle_bin(ScanState& s) { s.results.trash = recycle_bin_category(s.app.platform.recycle_bin); }

// The AI apps' caches, then Ollama's backup copies, which its server is asked about.
void fill_ai_apps(ScanState& s) {
  fill_ai_app_junk(s);
  if (auto item = scan_ollama_backups(s.app.platform, ollama_server(s.app.platform), s.home)) {
    s.results.ai_app_junk.size += item->size;
    s.results.ai_app_junk.items.push_back(std::move(*item));
  }
}

void check_docker(ScanState& s) { s.results.docker_data = scan_docker(s.app.platform); }

void check_snapshots(ScanState& s) { s.results.snapshots = list_snapshots(s.app.platform); }

}  // namespace

const std::array<ScanStep, kScanStepCount> kScanSteps = {{
    {"Scanning System Junk...", fill_system_junk},
    {"Scanning Trash Bins...", query_recycle_bin},
    {"Scanning Developer Junk...", fill_developer_junk},
    {"Scanning AI & Python Caches...", fill_ai_junk},
    {"Scanning IDE & Editor Caches...", fill_ide_junk},
    {"Scanning AI Desktop Apps...", fill_ai_apps},
    {"Scanning Creative & Design Caches...", fill_creative_junk},
    {"Scanning Apps & Browsers...", fill_app_junk},
    {"Scanning Uninstalled App Leftovers...", nullptr},
    {"Checking startup items...", take_now},
    {"Scanning Large & Old Files...", gather_user_roots},
    {"Finding duplicate files...", nullptr},
    {"Scanning Idle Project Dependencies...", find_project_roots},
    {"Scanning build output...", nullptr},
    {"Scanning virtual machine images...", fill_vm_images},
    {"Checking installed toolchains...", nullptr},
    {"Checking for orphaned tool caches...", add_orphaned_workspaces},
    {"Checking Xcode simulators...", nullptr},
    {"Checking iPhone and iPad files...", nullptr},
    {"Checking Docker...", check_docker},
    {"Checking AI agent history...", nullptr},
    {"Reviewing Downloads...", nullptr},
    {"Checking repositories for dead git refs...", nullptr},
    {"Checking local snapshots...", check_snapshots},
}};

}  // namespace kelpa
