// The local AI model stores as the duplicate finder and the cleaner see them: where they are, and
// what the Ollama manifests say about which model uses which blob.
//
// An Ollama store keeps "blobs/sha256-<64 digits>" and manifests at
// "manifests/<registry>/<namespace>/<model>/<tag>", JSON naming the blobs a model uses:
//   manifests/registry.ollama.ai/library/llama3.2/latest => model "llama3.2:latest"
//   manifests/registry.ollama.ai/acme/tiny-gguf/Q4_K_M  => model "acme/tiny-gguf:Q4_K_M"
//   manifests/x/latest                                  => model "latest" (not four components)
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace kelpa {

struct LabelledFolder {
  std::string label;  // "Desktop", "Downloads" or "Documents"
  std::string path;
};

// The folders the duplicate finder searches. The relative texts keep their "/" as written.
struct DuplicateRoots {
  std::string ollama_models;     // home\.ollama/models
  std::string hugging_face_hub;  // home\.cache/huggingface/hub
  std::vector<std::string> lm_studio;
  std::vector<LabelledFolder> user_folders;
};

struct OllamaManifestEntry {
  std::string path;
  std::string model;
};

// Manifests are a few hundred bytes; anything far larger is not one and is not read.
inline constexpr size_t kLargestManifest = 4 * 1024 * 1024;

DuplicateRoots model_store_roots(std::string_view home, std::vector<LabelledFolder> user_folders);

// Every manifest below models\manifests, in walk order, down to five folders deep; links are not
// followed. Empty when the folder cannot be read.
std::vector<OllamaManifestEntry> list_ollama_manifests(const platform::FileSystem& fs, std::string_view models);

// The config digest, then the layer digests in order, as written; empty when the file cannot be
// read, is not JSON or is larger than any manifest.
std::vector<std::string> manifest_blob_digests(const platform::FileSystem& fs, std::string_view manifest);

}  // namespace kelpa
