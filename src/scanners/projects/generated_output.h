// Which build output folders found in a project are offered: never one that holds a repository of
// its own or a file the project's repository tracks; one that repository ignores all of; otherwise
// (no repository, files git neither tracks nor ignores, or git cannot tell) only one that is
// plainly generated (build_output_marks.h).
//   C:\p\app\build with the tracked build.js                      => left out
//   C:\p\app\dist that C:\p\app\.gitignore names                  => kept
//   C:\p\app\build with icon.ico and installer.nsh, no repository => left out
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace kelpa {

// Keeps, in their order, the folders of `folders` (build output found in `project`) that are
// offered. A folder's repository is the nearest folder holding ".git" from the folder's parent up
// to the project; one further up is no answer for the project, which may be anything that folder
// keeps. Each repository is read once for all of its folders.
void keep_generated_output(const platform::Platform& platform, std::string_view project,
                           std::vector<std::string>& folders);

}  // namespace kelpa
