// Whether a folder that CARGO_TARGET_DIR or a cargo configuration file names may be offered as a
// shared Cargo target: the text of that setting comes from outside (a cloned repository's
// ".cargo\config.toml" among them), so the folder is judged by what it holds and what it really is.
//   C:\cargo-target with cargo's CACHEDIR.TAG, debug\ and release\  => true
//   C:\Users\ana\Documents, even after cargo built into it            => false (a user folder)
//   C:\, C:\Users, C:\Users\ana                                      => false
//   C:\code holding repositories, or a folder holding Cargo.toml     => false
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace kelpa {

// The folders a user keeps their own files in, below the home folder.
inline constexpr std::string_view kUserFolderNames[] = {
    "Desktop", "Documents",   "Downloads", "Pictures",   "Music",    "Videos",  "Favorites", "Contacts",
    "Links",   "Saved Games", "Searches",  "3D Objects", "OneDrive", "AppData", "source"};

// True when the folder carries cargo's marks of a build folder (build_output_marks.h), holds at its
// top no file but cargo's own (its tag, its hidden records), and is none of: a drive root or share,
// the home folder or a folder above it, a user folder (the names above, the project roots, OneDrive's
// folders; judged by identity, so links and other spellings count), a project, or a folder
// holding projects.
bool is_shared_cargo_target(const platform::Platform& platform, std::string_view home, std::string_view folder);

}  // namespace kelpa
