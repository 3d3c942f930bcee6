// Two Kelpa processes on one data folder each save the whole "monitor_config.json". Before a save
// the stored file is read again and merged with this process's settings, so that neither undoes
// what the other stored: each setting takes the side that changed it since this process last read
// or wrote the file, and every auto-clean run either side recorded stays until a page takes it.
#pragma once

#include <string>
#include <vector>

#include "monitor/monitor_config.h"

namespace kelpa {

// The list for these texts, each entry read only when `known` does not hold it already.
KeepList keep_list_of(const std::vector<std::string>& texts, const KeepList& known);

// The Keep List after the changes made on each side since the file was last seen: the file's
// entries as they are now, less those this process removed since, with those it added since.
//   merged_keep_texts({"A", "B", "X"}, {"A", "B"}, {"A", "C"}) => {"A", "X", "C"}
std::vector<std::string> merged_keep_texts(const std::vector<std::string>& stored, const std::vector<std::string>& seen,
                                           const std::vector<std::string>& mine);

// The runs not yet taken after each side's records and takes since the file was last seen: a run
// either side recorded stays unless one side's page took it; oldest first (by their time, in the
// order they were recorded for one time), the newest kAutoCleanRunsKept.
//   stored {r1, r2}, seen {r1}, mine {r1, r3} => {r1, r2, r3}   (r2 at 20, r3 at 30)
//   stored {r2}, seen {r1}, mine {r1}         => {r2}           (the other side took r1)
std::vector<AutoCleanRun> merged_auto_clean_runs(const std::vector<AutoCleanRun>& stored,
                                                 const std::vector<AutoCleanRun>& seen,
                                                 const std::vector<AutoCleanRun>& mine);

// `mine` with what the other side stored since `seen` (the file as this process last read or wrote
// it): a setting this process did not change since takes the stored value, one it changed keeps
// its own. Where both changed them, the last run's time, bytes and trigger follow the newer run,
// and the last notification's and the last held run's times are the later ones.
//   stored {autoCleanEnabled true}, seen {false}, mine {false, monitorEnabled true}
//     => {autoCleanEnabled true, monitorEnabled true}
MonitorConfig merged_monitor_config(const MonitorConfig& stored, const MonitorConfig& seen, const MonitorConfig& mine);

}  // namespace kelpa
