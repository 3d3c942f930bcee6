#include "clean/model_store_repair.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "base/win_path.h"
#include "clean/judged_hold.h"
#include "duplicates/model_store.h"
#include "duplicates/sha256_hex.h"
#include "scan/listing.h"

namespace kelpa {
namespace {

// The walk stops at this depth, so folders down to depth 6 are handled.
constexpr uint32_t kLinkWalkStop = 7;

enum class Found { Link, File };

// A store's index folder is repaired only when it is a folder of the store itself: through a link
// it would be someone else's folder, which the user never picked.
bool is_real_folder(const platform::FileSystem& fs, std::string_view path) {
  auto meta = fs.metadata(path, false);
  return meta && meta->is_directory() && !meta->is_name_surrogate();
}

// One entry the walk found, taken as any selected path is and looked at again: a folder on the way
// swapped for a link since the walk puts it somewhere else, and a link or file swapped for another
// kind is not what was found.
void remove_found(const CleanContext& context, const std::string& path, Found kind) {
  const std::string canonical = win_path::canonical(path);
  auto held = hold_judged(context, canonical);
  if (!held || !win_path::paths_equal(held->entry->real_path(), canonical)) return;
  auto own = held->entry->metadata();
  if (!own) return;
  // A repair that cannot remove an entry leaves the store as it was, which the store's own tools
  // read as before; the clean's answer is about what the user picked, not about this.
  if (kind == Found::Link) {
    if (own->is_name_surrogate()) (void)held->entry->remove(false);
  } else if (!own->is_name_surrogate() && !own->is_directory()) {
    (void)held->entry->move_to_recycle_bin(held->survey.bytes);
  }
}

void trash_manifests_using(const CleanContext& context, std::string_view store, std::string_view digits) {
  const platform::FileSystem& fs = context.platform.fs;
  if (!is_real_folder(fs, win_path::join(store, "manifests"))) return;
  const std::string digest = "sha256:" + std::string(digits);
  for (const auto& manifest : list_ollama_manifests(fs, store)) {
    auto used = manifest_blob_digests(fs, manifest.path);
    if (std::find(used.begin(), used.end(), digest) != used.end()) {
      remove_found(context, manifest.path, Found::File);
    }
  }
}

// Every link below `folder` whose target is gone: the link itself, never what it names. A link
// whose target cannot be checked stays.
void remove_dangling_links(const CleanContext& context, std::string_view folder, uint32_t depth) {
  if (depth == kLinkWalkStop) return;
  const platform::FileSystem& fs = context.platform.fs;
  for (const auto& entry : list_entries(fs, folder)) {
    std::string path = win_path::join(folder, entry.name);
    if (entry.is_name_surrogate()) {
      if (fs.path_exists(path) == false) remove_found(context, path, Found::Link);
    } else if (entry.is_directory()) {
      remove_dangling_links(context, path, depth + 1);
    }
  }
}

}  // namespace

void repair_model_store(const CleanContext& context, std::string_view removed) {
  auto blobs = win_path::parent(removed);
  if (!blobs || win_path::file_name(*blobs) != "blobs") return;
  auto store = win_path::parent(*blobs);
  if (!store) return;
  std::string_view name = win_path::file_name(removed).value_or("");
  if (win_path::file_name(*store).value_or("").starts_with("models--")) {
    std::string snapshots = win_path::join(*store, "snapshots");
    if (is_real_folder(context.platform.fs, snapshots)) remove_dangling_links(context, snapshots, 0);
    return;
  }
  if (auto digits = ollama_blob_digits(name)) trash_manifests_using(context, *store, *digits);
}

}  // namespace kelpa
