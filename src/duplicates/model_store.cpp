/*
 * Builds the set of folders the duplicate finder searches from the home folder, and reads an
 * Ollama store's manifests. The manifest walk uses an explicit stack of folders rather than
 * recursion, and names each manifest file from the folder names between "manifests" and the file.
 * Reading a manifest pulls its blob digests from the JSON, skipping any field of the wrong shape
 * rather than failing the whole file.
 */
#include "duplicates/model_store.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "base/json_depth.h"
#include "base/win_path.h"

namespace kelpa {
namespace {

// Folders below "manifests" are read down to this depth.
constexpr uint32_t kManifestFolderDepth = 5;

// One folder waiting on the walk's stack; its components give both the model name of the files
// inside it and how deep it lies.
struct ManifestFolder {
  std::string path;
  std::vector<std::string> components;  // below "manifests"
};

// Only a path of exactly registry, namespace, model and tag builds a name; the namespace "library"
// is dropped, so components {r, library, m, t} give "m:t".
std::string model_name(const std::vector<std::string>& components, std::string_view file_name) {
  if (components.size() != 4) return std::string(file_name);
  const std::string& space = components[1];
  std::string name = space == "library" ? std::string() : space + "/";
  return name + components[2] + ":" + components[3];
}

void append_if_string(const nlohmann::json& value, std::vector<std::string>& out) {
  if (value.is_string()) out.push_back(value.get<std::string>());
}

}  // namespace

DuplicateRoots model_store_roots(std::string_view home, std::vector<LabelledFolder> user_folders) {
  return DuplicateRoots{
      win_path::join(home, ".ollama/models"),
      win_path::join(home, ".cache/huggingface/hub"),
      {win_path::join(home, ".lmstudio/models"), win_path::join(home, ".cache/lm-studio/models")},
      std::move(user_folders),
  };
}

std::vector<OllamaManifestEntry> list_ollama_manifests(const platform::FileSystem& fs, std::string_view models) {
  std::vector<OllamaManifestEntry> manifests;
  std::vector<ManifestFolder> stack{{win_path::join(models, "manifests"), {}}};
  while (!stack.empty()) {
    ManifestFolder folder = std::move(stack.back());
    stack.pop_back();
    fs.list_dir(folder.path, [&](const platform::DirEntry& entry) {
      // Links and other name surrogates are neither entered nor listed, so the walk cannot loop or
      // leave the store.
      if (entry.is_name_surrogate()) return;
      std::string path = win_path::join(folder.path, entry.name);
      auto components = folder.components;
      components.push_back(entry.name);
      if (entry.is_directory()) {
        // The parent's depth is checked, so a folder five levels down is still listed but none of
        // its subfolders are.
        if (folder.components.size() < kManifestFolderDepth) stack.push_back({std::move(path), std::move(components)});
        return;
      }
      manifests.push_back({std::move(path), model_name(components, entry.name)});
    });
  }
  return manifests;
}

std::vector<std::string> manifest_blob_digests(const platform::FileSystem& fs, std::string_view manifest) {
  std::vector<std::string> digests;
  auto text = fs.read_file(manifest, kLargestManifest);
  if (!text) return digests;
  auto json = parse_json_or_discard(*text);
  if (json.is_discarded() || !json.is_object()) return digests;
  // A missing digest, or one that is not a string, is skipped rather than ending the read.
  if (auto config = json.find("config"); config != json.end() && config->is_object()) {
    if (auto digest = config->find("digest"); digest != config->end()) append_if_string(*digest, digests);
  }
  if (auto layers = json.find("layers"); layers != json.end() && layers->is_array()) {
    for (const auto& layer : *layers) {
      if (!layer.is_object()) continue;
      if (auto digest = layer.find("digest"); digest != layer.end()) append_if_string(*digest, digests);
    }
  }
  return digests;
}

}  // namespace kelpa
