// Whether a build output folder is plainly what a build tool made, told by what lies in it: the
// tool's own marker files, or nothing but its products. A folder that may hold a project's own
// files (build scripts, a packager's icons and installer scripts) shows none of these.
//   "target" holding the CACHEDIR.TAG cargo writes         => true
//   "build" holding build.js and webpack.prod.conf.js      => false
//   "build" holding icon.ico and installer.nsh             => false
//   "__pycache__" holding only .pyc files                  => true
//   "dist" holding only .whl and .tar.gz files             => true
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/file_system.h"

namespace kelpa {

// Marks are a few lines (cache directory tags, a compiler record); anything longer is not one.
inline constexpr size_t kMaxMarkBytes = 64 * 1024;

// The file is a regular one of at most kMaxMarkBytes that begins with `lead` and holds `word`.
bool file_says(const platform::FileSystem& fs, std::string_view file, std::string_view lead, std::string_view word);

// The folder holds a cache directory tag, which any tool may write into a folder it made.
bool has_cache_tag(const platform::FileSystem& fs, std::string_view folder);

// Cargo's own marks of a build folder: the cache tag it writes, its record of the compiler
// (".rustc_info.json"), or a "debug" or "release" folder with its fingerprints.
bool has_cargo_marks(const platform::FileSystem& fs, std::string_view folder);

// The marks of the tool that the folder's name belongs to (its last one or two names, as the build
// output names give them), or a cache tag of any tool. False for a name no tool is known by.
bool plainly_generated(const platform::FileSystem& fs, std::string_view folder);

}  // namespace kelpa
