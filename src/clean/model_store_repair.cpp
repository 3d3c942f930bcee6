#include "clean/model_store_repair.h"

#include <algorithm>
#include <string>

#include "duplicates/model_store.h"
#include "duplicates/sha256_hex.h"
#include "scan/listing.h"
#include "base/win_path.h"

namespace kelpa {
namespace {

// The walk stops at this depth, so folders down to depth 6 are handled.
constexpr uint32_t kLinkWalkStop = 7;

// A store's index folder is repaired only when it is a folder of the store itself: through a link
// it would be someone else's folder, which the user never picked.
bool is_real_folder(const platform::FileSystem& fs, std::string_view path) {
  auto meta = fs.metadata(path, false);
  return meta && meta->is_directory() && !meta->is_name_surrogate();
}

void trash_manifests_using(const platform::Platform& platform, std::string_view store, std::string_view digits) {
  if (!is_real_folder(platform.fs, win_path::join(store, "manifests"))) return;
  const std::string digest = "sha256:" + std::string(digits);
  for (const auto& manifest : list_ollama_manifests(platform.fs, store)) {
    auto used = manifest_blob_digests(platform.fs, manifest.path);
    if (std::find(used.begin(), used.end(), digest) != used.end()) platform.recycle_bin.move_to(manifest.path);
  }
}

}  // namespace

void remove_dangling_links(const platform::Platform& platform, std::string_view folder, uint32_t depth) {
  if (depth == kLinkWalkStop) return;
  for (const auto& entry : list_entries(platform.fs, folder)) {
    std::string path = win_path::join(folder, entry.name);
    if (entry.is_name_surrogate()) {
      if (platform.fs.path_exists(path) == false) platform.remover.remove_entry(path);
    } else if (entry.is_directory()) {
      remove_dangling_links(platform, path, depth + 1);
    }
  }
}

void repair_model_store(const platform::Platform& platform, std::string_view path) {
  auto blobs = win_path::parent(path);
  if (!blobs || win_path::file_name(*blobs) != "blobs") return;
  auto store = win_path::parent(*blobs);
  if (!store) return;
  std::string_view name = win_path::file_name(path).value_or("");
  if (win_path::file_name(*store).value_or("").starts_with("models--")) {
    std::string snapshots = win_path::join(*store, "snapshots");
    if (is_real_folder(platform.fs, snapshots)) remove_dangling_links(platform, snapshots, 0);
    return;
  }
  if (auto digits = ollama_blob_digits(name)) trash_manifests_using(platform, *store, *digits);
}

}  // namespace kelpa
