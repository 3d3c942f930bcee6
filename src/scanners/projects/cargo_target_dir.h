// The build folder a cargo configuration file names: "target-dir" in its "build" table, read as
// TOML, so a quoted value means what it means to cargo.
//   [build]
//   target-dir = "C:\\Users\\ana\\Projects\\C#\\target"   => "C:\Users\ana\Projects\C#\target"
//   build.target-dir = 'out'                              => "out"
//   [build]
//   target-dir           (no "=": no TOML)                => none
//   [alias] target-dir = "x"                             => none (not the build table)
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace kelpa {

// None when the file cannot be read, is no TOML, or names no folder as a non-empty string.
std::optional<std::string> cargo_target_dir(const platform::FileSystem& fs, std::string_view config_file);

// A target-dir value as cargo reads it from a configuration file inside `config_folder`'s ".cargo"
// folder: an absolute value stands, a relative one is joined onto `config_folder` with "." and
// ".." folded by their text, so one folder has one spelling whichever project names it.
//   resolve_target_dir("C:\\p\\shop", "out")        => "C:\\p\\shop\\out"
//   resolve_target_dir("C:\\p\\shop", "../target")  => "C:\\p\\target"
//   resolve_target_dir("C:\\p\\shop", "D:\\cargo")  => "D:\\cargo"
std::string resolve_target_dir(std::string_view config_folder, std::string_view value);

}  // namespace kelpa
