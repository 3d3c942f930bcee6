// Whether a build output folder found in a project is offered: never when it holds a repository
// of its own or a file the project's repository tracks; when that repository ignores all it holds;
// otherwise (no repository, files git neither tracks nor ignores, or git cannot tell) only when it
// is plainly generated (build_output_marks.h).
//   C:\p\app\build with the tracked build.js                      => false
//   C:\p\app\dist that C:\p\app\.gitignore names                  => true
//   C:\p\app\build with icon.ico and installer.nsh, no repository => false
#pragma once

#include <string_view>

#include "platform/platform.h"
#include "scanners/projects/git_refs.h"

namespace kelpa {

// The repository is the nearest folder holding ".git" from the folder's parent up to the project;
// one further up is no answer for the project, which may be anything that folder keeps. Without
// `hooks` git is not asked.
bool is_generated_output(const platform::Platform& platform, const GitHooksFolder* hooks, std::string_view project,
                         std::string_view folder);

}  // namespace kelpa
