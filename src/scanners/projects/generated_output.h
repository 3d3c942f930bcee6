// Which build output folders found in a project are offered: never one that holds a repository of
// its own or a file the project's repository tracks; one that repository ignores all of; in a
// repository, of one holding files git neither tracks nor ignores (the user's, not committed yet)
// only the folders at its top that git ignores; otherwise (no repository, or git cannot tell) only
// one that is plainly generated (build_output_marks.h).
//   C:\p\app\build with the tracked build.js                      => left out
//   C:\p\app\dist that C:\p\app\.gitignore names                  => kept
//   C:\p\app\dist with .vite, and README-handwritten.md git lists
//   as new, .vite ignored                                         => C:\p\app\dist\.vite
//   C:\p\app\build with icon.ico and installer.nsh, no repository => left out
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "scan/progress.h"

namespace kelpa {

// Keeps, in their order, the folders of `folders` (build output found in `project`) that are
// offered, each folder of which only parts are offered replaced by them. A folder's repository is the nearest folder
// holding ".git" from the folder's parent up to the project; one further up is no answer for the project, which may be
// anything that folder keeps. Each repository is read once for all of its folders.
void keep_generated_output(const platform::Platform& platform, std::string_view project,
                           std::vector<std::string>& folders, ProgressContext& context);

}  // namespace kelpa
