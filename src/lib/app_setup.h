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
// The disk monitor's thread, in the app's threads; it ends when the program does.
void start_monitor_thread(App& app);
// The folder-size indexer's thread, in the app's threads, once the cache is registered; it ends
// when the program does. Both throw std::system_error when the system starts no thread.
void start_prescan_thread(App& app);
// Before the program exits or restarts: a running clean ends after the item it is removing, an
// auto-clean run between two entries of it, each recording what it did, and this waits for both,
// the auto-clean run's thread to its very end.
void finish_removals(App& app);
// Before the program exits: finish_removals, then the disk monitor, the indexer and the explorer's
// listings are told to stop (a sleep at once, a walk at its next folder) and waited for, and no
// thread of the app starts afterwards, so none outlives what it uses.
void end_background_threads(App& app);

}  // namespace kelpa
