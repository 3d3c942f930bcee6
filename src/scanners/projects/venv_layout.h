// What the tools that make and fill a Python virtual environment write at its top, as they
// document it: venv and virtualenv (pyvenv.cfg; Scripts, Lib and Include on Windows, bin, lib,
// lib64 and include elsewhere; the .gitignore that ignores everything), uv (also its lock and cache
// tag) and pip installing a package's data files (share, etc). Anything else there is the user's.
//   "Lib", "Scripts", "pyvenv.cfg", "share"                  => the environment's
//   ".gitignore" holding "# created by virtualenv automatically" and "*" => the environment's
//   "experiment_notes.md", "my_scripts", a .gitignore of other rules    => the user's
#pragma once

#include <string_view>

#include "platform/file_system.h"

namespace kelpa {

// The dependency folder names that hold a virtual environment: ".venv", "venv".
bool is_venv_name(std::string_view name);

// Whether `entry`, listed at the top of the environment `venv`, is one of the environment's own
// entries. Names compare as Windows compares them, whatever their letter case.
bool written_by_environment(const platform::FileSystem& fs, std::string_view venv, const platform::DirEntry& entry);

}  // namespace kelpa
