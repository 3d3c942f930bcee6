// Which parts of an idle project's dependency folders are offered. Nothing is offered through a
// link: a dependency folder that is one (a symbolic link, a junction) is left as it is. A folder
// is offered whole only when nothing in it is the user's: its repository ignores all of it (or
// there is none), and a virtual environment holds nothing at its top that its tools did not write.
// Otherwise only its top folders that are plainly not the user's are offered, and the item says
// what stays.
//   node_modules that .gitignore names, or no repository to ask   => node_modules
//   vendor with the committed javascript\chart.js, and the bundle
//   folder that .gitignore names                                   => vendor\bundle;
//     "Left in vendor: javascript, which your repository tracks or does not ignore."
//   venv with pyvenv.cfg, Lib, Scripts and experiment_notes.md     => venv\Lib, venv\Scripts;
//     "Left in venv: experiment_notes.md, which the environment's tools did not write."
//   vendor holding a .git of its own, or in a repository that cannot be read => nothing
//   .venv that is a link to a shared environment                   => nothing;
//     "Left: .venv, a link to a folder elsewhere that other projects may share."
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "scan/progress.h"

namespace kelpa {

struct DependencyParts {
  std::vector<std::string> folders;  // whole dependency folders, or folders at their top, to offer
  std::vector<std::string> left;     // one sentence for each reason something stays
};

// `folders` are dependency folders directly in `project`. Each repository in the project is read
// once for all of them and their parts.
DependencyParts dependency_parts(const platform::Platform& platform, std::string_view project,
                                 const std::vector<std::string>& folders, ProgressContext& context);

}  // namespace kelpa
