/*
 * Gathers duplicate candidates into one shared output vector from the Ollama store, Hugging Face
 * repositories and depth-limited folder walks. Ollama blobs are shown by the sorted names of the
 * models whose manifests cite them. Each Hugging Face repository has its snapshots walked before
 * its blobs are listed, so the link map that names the blobs is complete by then. Every file
 * passes through duplicate_candidate, and push drops those it refuses.
 */
#include "duplicates/candidate_sources.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "base/win_path.h"
#include "duplicates/model_store.h"
#include "scan/orderings.h"

namespace kelpa {
namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  // The size check comes first because std::equal with three iterators reads as many characters of
  // b as a has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

struct WalkFolder {
  std::string path;
  std::string relative;  // below the walk's root, as Windows writes it: "Videos\\clip.mov"
  uint32_t depth;
};

// At the root the result is the bare name, "clip.mov"; below it, "Videos" and "clip.mov" join to
// "Videos\\clip.mov".
std::string relative_child(const std::string& relative, std::string_view name) {
  return relative.empty() ? std::string(name) : win_path::join(relative, name);
}

// The models that use each blob, filed under the blob's 64 digits as the manifests write them.
std::unordered_map<std::string, std::vector<std::string>> models_by_blob(const platform::FileSystem& fs,
                                                                         std::string_view models) {
  std::unordered_map<std::string, std::vector<std::string>> names;
  for (const auto& manifest : list_ollama_manifests(fs, models)) {
    for (const auto& digest : manifest_blob_digests(fs, manifest.path)) {
      // Only "sha256:" digests count, filed by what follows the 7-character prefix so they can be
      // matched against the digits of blob names.
      if (digest.starts_with("sha256:")) names[digest.substr(7)].push_back(manifest.model);
    }
  }
  return names;
}

// Takes the names by value, so sorting leaves the caller's list in its own order; ", " goes only
// between names.
std::string joined(std::vector<std::string> names) {
  sort_strings(names);
  std::string out;
  for (const auto& name : names) {
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

void push(std::vector<DuplicateCandidate>& out, std::optional<DuplicateCandidate> candidate) {
  if (candidate) out.push_back(std::move(*candidate));
}

// Blob names to the name of the first snapshot link met that points at them.
std::unordered_map<std::string, std::string> snapshot_links(const platform::FileSystem& fs, std::string_view repository,
                                                            std::string_view repository_text,
                                                            std::vector<DuplicateCandidate>& out) {
  std::unordered_map<std::string, std::string> links;
  std::vector<WalkFolder> stack{{win_path::join(repository, "snapshots"), "", 0}};
  while (!stack.empty()) {
    WalkFolder folder = std::move(stack.back());
    stack.pop_back();
    fs.list_dir(folder.path, [&](const platform::DirEntry& entry) {
      std::string path = win_path::join(folder.path, entry.name);
      // A link is resolved with read_link, not followed: its target's last component is the blob
      // name, and try_emplace keeps the first link met when several point at one blob.
      if (entry.is_name_surrogate()) {
        auto target = fs.read_link(path);
        if (!target) return;
        auto blob = win_path::file_name(*target);
        if (!blob) return;
        links.try_emplace(std::string(*blob), entry.name);
      } else if (entry.is_directory()) {
        // Folders at kSnapshotDepth are listed, but their subfolders are not.
        if (folder.depth < kSnapshotDepth) stack.push_back({std::move(path), "", folder.depth + 1});
      } else if (entry.length >= kModelStoreMinimum) {
        std::string display = std::string(repository_text) + "/" + entry.name;
        push(out, duplicate_candidate(fs, std::move(path), kModelStoreMinimum, "Hugging Face", std::move(display),
                                      std::nullopt));
      }
    });
  }
  return links;
}

void gather_repository(const platform::FileSystem& fs, const std::string& repository, std::string_view name,
                       std::vector<DuplicateCandidate>& out) {
  std::string repository_text = hugging_face_repository(name);
  // Snapshots go first because each blob's display needs the finished map of blob names to link
  // names.
  auto links = snapshot_links(fs, repository, repository_text, out);
  std::string blobs = win_path::join(repository, "blobs");
  fs.list_dir(blobs, [&](const platform::DirEntry& entry) {
    auto digest = Sha256Hex::parse(entry.name);
    if (!digest) return;
    auto link = links.find(entry.name);
    // A blob that no link points at is shown by the repository name alone.
    std::string display = link == links.end() ? repository_text : repository_text + "/" + link->second;
    push(out, duplicate_candidate(fs, win_path::join(blobs, entry.name), kModelStoreMinimum, "Hugging Face",
                                  std::move(display), digest->lowered()));
  });
}

}  // namespace

bool is_package_folder(std::string_view name) {
  // The extension is what follows the last dot: "Project.APP" gives "APP", which matches "app"; a
  // name with no dot matches nothing.
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string_view extension = name.substr(dot + 1);
  return std::any_of(PACKAGE_FOLDER_EXTENSIONS.begin(), PACKAGE_FOLDER_EXTENSIONS.end(),
                     [&](std::string_view known) { return equal_ignoring_ascii_case(extension, known); });
}

std::string hugging_face_repository(std::string_view folder_name) {
  // Everything through the first "--" is dropped, and each later "--" becomes "/", read left to
  // right: "a---b" gives "a/-b", and a name with no "--" gives an empty string.
  auto first = folder_name.find("--");
  std::string_view rest = first == std::string_view::npos ? std::string_view() : folder_name.substr(first + 2);
  std::string out;
  for (size_t i = 0; i < rest.size();) {
    if (rest.compare(i, 2, "--") == 0) {
      out += '/';
      i += 2;
    } else {
      out += rest[i++];
    }
  }
  return out;
}

void gather_ollama_blobs(const platform::FileSystem& fs, std::string_view models,
                         std::vector<DuplicateCandidate>& out) {
  std::string blobs = win_path::join(models, "blobs");
  std::vector<platform::DirEntry> entries;
  // The listing is copied out before any manifest is read; a truthy result from list_dir ends the
  // call with nothing gathered.
  if (fs.list_dir(blobs, [&](const platform::DirEntry& entry) { entries.push_back(entry); })) return;
  auto names = models_by_blob(fs, models);
  for (const auto& entry : entries) {
    auto digits = ollama_blob_digits(entry.name);
    if (!digits) continue;
    auto filed = names.find(std::string(*digits));
    std::string display = filed == names.end() ? entry.name : joined(filed->second);
    push(out, duplicate_candidate(fs, win_path::join(blobs, entry.name), kModelStoreMinimum, "Ollama",
                                  std::move(display), Sha256Hex::parse(*digits)));
  }
}

void gather_hugging_face(const platform::FileSystem& fs, std::string_view hub, std::vector<DuplicateCandidate>& out) {
  std::vector<std::string> repositories;
  // Names are collected first and each repository is handled after this listing ends, so no
  // listing runs inside another's callback.
  fs.list_dir(hub, [&](const platform::DirEntry& entry) {
    if (entry.name.starts_with("models--")) repositories.push_back(entry.name);
  });
  for (const auto& name : repositories) gather_repository(fs, win_path::join(hub, name), name, out);
}

void walk_model_files(const platform::FileSystem& fs, std::string_view root, uint64_t minimum_length,
                      uint32_t depth_limit, std::string_view label, const std::atomic<bool>& cancel,
                      std::vector<DuplicateCandidate>& out) {
  std::vector<WalkFolder> stack{{std::string(root), "", 0}};
  while (!stack.empty()) {
    // Checked once per popped folder, so a folder already being listed finishes before the walk
    // stops.
    if (cancel.load(std::memory_order_relaxed)) return;
    WalkFolder folder = std::move(stack.back());
    stack.pop_back();
    fs.list_dir(folder.path, [&](const platform::DirEntry& entry) {
      // Links are neither gathered nor followed, so the walk never enters a folder through a link.
      if (entry.name.starts_with('.') || entry.is_name_surrogate()) return;
      if (entry.is_directory()) {
        // The root is depth 0: with depth_limit 4, folders down to depth 4 are listed and their
        // subfolders are not.
        if (folder.depth < depth_limit && entry.name != "node_modules" && !is_package_folder(entry.name)) {
          stack.push_back(
              {win_path::join(folder.path, entry.name), relative_child(folder.relative, entry.name), folder.depth + 1});
        }
        return;
      }
      // The listing's length spares a metadata read for every small file.
      if (entry.length < minimum_length) return;
      push(out, duplicate_candidate(fs, win_path::join(folder.path, entry.name), entry, minimum_length, label,
                                    relative_child(folder.relative, entry.name), std::nullopt));
    });
  }
}

}  // namespace kelpa
