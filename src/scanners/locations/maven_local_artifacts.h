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

namespace kelpa {

// A `_remote.repositories` text names no remote for at least one of its files, or for none at all.
//   "#note\nx.jar>central=\nx.pom>central=\n" => false
//   "x.jar>=\nx.pom>central=\n"              => true
//   ""                                       => true
bool names_no_remote(std::string_view remote_repositories);

// Whether a folder, listed with the names of its files and still open, is a version folder (one
// holding a .pom or a .jar) whose files came from no remote. Reads its `_remote.repositories`, of at
// most 64 KiB, and nothing else.
bool from_no_remote(const platform::OpenFolder& folder, const std::vector<std::string>& files);

}  // namespace kelpa
