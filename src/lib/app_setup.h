// The shared states every host registers before it answers commands: the saved volume selection,
// the monitor settings and the folder-size cache with its setting, each read from its file once (a
// missing or broken file gives defaults, a broken one kept aside first).
#pragma once

#include <string>
#include <vector>

#include "lib/app.h"
#include "monitor/monitor_host.h"

namespace kelpa {

void load_shared_states(App& app);
// The copies this run kept of settings files it could not read, which the page names once.
std::vector<std::string> kept_settings_copies(App& app);

// What the disk monitor and auto-clean runs work with, over the app's shared states.
MonitorHost monitor_host(App& app);
// The disk monitor's thread, detached; it lives until the process ends.
void start_monitor_thread(App& app);
// The folder-size indexer's thread, detached, once the cache is registered; it lives until the
// process ends.
void start_prescan_thread(App& app);
// Before the program exits: a running clean ends after the item it is removing, an auto-clean run
// between two entries of it, each recording what it did, and this waits for both, the auto-clean's
// last event included.
void finish_removals(App& app);

}  // namespace kelpa
