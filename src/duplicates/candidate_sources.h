// Where the duplicate finder gathers its candidates: the Ollama blobs (named by their digest and
// shown by the models that use them), the Hugging Face repositories (blobs named by their digest,
// shown through the snapshot links that point at them), and plain folder walks for the LM Studio
// folders and the user's folders.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string_view>
#include <vector>

#include "duplicates/duplicate_candidate.h"
#include "platform/platform.h"

namespace kelpa {

// Folders with these extensions (ASCII case ignored) are packages, never entered by a walk.
inline constexpr std::array<std::string_view, 12> PACKAGE_FOLDER_EXTENSIONS = {
    "app",       "band",      "bundle",    "logicx",       "framework",     "tvlibrary",
    "fcpbundle", "xcarchive", "lrlibrary", "musiclibrary", "photoslibrary", "imovielibrary",
};

inline constexpr uint32_t kLmStudioDepth = 4;
inline constexpr uint32_t kUserFolderDepth = 6;
inline constexpr uint32_t kSnapshotDepth = 6;

// "Project.APP" => true; "photos" => false; "node_modules" is refused by the walk separately.
bool is_package_folder(std::string_view name);

// "models--acme--tiny-llm" => "acme/tiny-llm"
std::string hugging_face_repository(std::string_view folder_name);

// Blobs of `models`\blobs, each shown by the sorted, comma-joined models whose manifests use it,
// or by its own name when none does.
void gather_ollama_blobs(const platform::FileSystem& fs, std::string_view models, std::vector<DuplicateCandidate>& out);
// Every "models--" repository of `hub`: the regular files in its snapshots, then its blobs.
void gather_hugging_face(const platform::FileSystem& fs, std::string_view hub, std::vector<DuplicateCandidate>& out);
// The files below `root` down to `depth_limit` folders deep, shown by their path below root with
// "/"; names beginning with ".", links, "node_modules" and package folders are left out. Ends at
// the next folder once the cancel flag is set.
void walk_model_files(const platform::FileSystem& fs, std::string_view root, uint64_t minimum_length,
                      uint32_t depth_limit, std::string_view label, const std::atomic<bool>& cancel,
                      std::vector<DuplicateCandidate>& out);

}  // namespace kelpa
