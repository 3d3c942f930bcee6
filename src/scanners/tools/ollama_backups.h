// Ollama's backup copies: for a model that has a "llamacpp" manifest, its "ggml" manifests are
// rollback copies, and the layers only they hold can be freed by asking the server to delete them.
// Found through the server's API and the manifest files in its models folder.
//   is_ollama_digest("sha256:" + 64 hex digits) => true
//   is_ollama_digest("sha256:../../x")          => false (never becomes a blob path)
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "scan/records.h"
#include "scanners/tools/ollama_request.h"

namespace kelpa {

using OllamaLayers = std::vector<std::pair<std::string, uint64_t>>;

struct OllamaBackupCopy {
  std::string model;
  std::string digest;
  uint64_t size = 0;
};

bool is_ollama_digest(std::string_view digest);

// $OLLAMA_MODELS, else ".ollama\models" below the home folder.
std::string ollama_models_folder(const platform::Environment& env, const std::string& home);

// nullopt when the digest is not of the one accepted shape, or the blob is missing, oversized or not JSON.
std::optional<Json> read_ollama_blob_json(const platform::FileSystem& fs, const std::string& models,
                                          std::string_view digest);

// "config" then "layers" (each one object or a list); an entry counts with a string "digest" and a
// non-negative integer "size".
OllamaLayers parse_ollama_manifest(const Json& manifest);

// The "digest" of each entry whose "runner" is "ggml", in order.
std::vector<std::string> ollama_manifest_digests(const Json& manifests);

void collect_manifest_layers(const Json& entry, const std::vector<std::string>& backups, const platform::FileSystem& fs,
                             const std::string& models, std::set<std::string>& in_use);

uint64_t sum_unseen_sizes(const OllamaLayers& layers, const std::set<std::string>& in_use);

std::vector<SubItem> ollama_backup_sub_items(const std::vector<OllamaBackupCopy>& copies);

// Every backup copy the server lists, in the order the scan shows them; nullopt when the server
// gives no model list.
std::optional<std::vector<OllamaBackupCopy>> find_ollama_backup_copies(const platform::Platform& platform,
                                                                       const OllamaServer& server,
                                                                       const std::string& home);

std::optional<ScanItem> scan_ollama_backups(const platform::Platform& platform, const OllamaServer& server,
                                            const std::string& home);

}  // namespace kelpa
