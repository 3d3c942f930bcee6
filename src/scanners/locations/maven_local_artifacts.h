// What a Maven repository holds that no remote gives back: artifacts installed by hand
// (`mvn install:install-file`) or built here by `mvn install`. Beside what it resolves Maven keeps
// `_remote.repositories`, one line per file, "file>repository=": an empty repository names no
// remote, and a version folder without that file was never resolved from one.
//   com\oracle\ojdbc8\19.3 holding "ojdbc8-19.3.jar>="        => from no remote
//   junit\junit\4.13 holding "junit-4.13.jar>central="        => from a remote
//   org\a\a\1.0 holding a.pom and no _remote.repositories     => from no remote
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "scan/progress.h"

namespace kelpa {

// A `_remote.repositories` text names no remote for at least one of its files, or for none at all.
//   "#note\nx.jar>central=\nx.pom>central=\n" => false
//   "x.jar>=\nx.pom>central=\n"              => true
//   ""                                       => true
bool names_no_remote(std::string_view remote_repositories);

// The version folders below `folder` (a folder holding a .pom or a .jar; 16 levels at most, links
// never entered) whose files came from no remote. Reads one `_remote.repositories` of at most
// 64 KiB per version folder, and nothing else. A cancelled walk answers what it found.
std::vector<std::string> maven_artifacts_from_no_remote(const platform::FileSystem& fs, std::string_view folder,
                                                        ProgressContext& context);

}  // namespace kelpa
