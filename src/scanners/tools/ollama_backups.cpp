/*
 * Finds Ollama's backup copies through the local server and the manifest files on disk.
 * find_ollama_backup_copies asks /api/tags for the model names, then /api/show for each model's
 * manifest list. backup_copies_of builds an in-use set from the layers of every non-backup
 * manifest, reading each from its blob file in the models folder. A backup's size is the sum of
 * its layers outside that set. scan_ollama_backups turns the copies into rows and one item.
 */
#include "scanners/tools/ollama_backups.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "base/json_depth.h"
#include "base/tool_output.h"
#include "base/win_path.h"
#include "duplicates/model_store.h"
#include "scanners/described_item.h"

namespace kelpa {
namespace {

// Each bound covers a whole exchange: 3 seconds for the model list and 5 for each model's details.
constexpr uint64_t kListTimeoutSeconds = 3;
constexpr uint64_t kShowTimeoutSeconds = 5;
constexpr std::string_view kItemName = "Ollama Backup Copies";
constexpr std::string_view kItemPath = "ollama://backup/";

bool is_string_field(const Json& object, const char* key, std::string_view value) {
  if (!object.is_object()) return false;
  auto it = object.find(key);
  return it != object.end() && it->is_string() && it->get_ref<const std::string&>() == value;
}

const std::string* string_field(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

// An entry counts when its size is stored as an unsigned or a non-negative signed integer. A
// negative, fractional or string size drops the entry, and so does a missing digest.
void add_layer(const Json& entry, OllamaLayers& layers) {
  auto digest = string_field(entry, "digest");
  auto size = entry.is_object() ? entry.find("size") : entry.end();
  if (!digest || size == entry.end()) return;
  if (size->is_number_unsigned()) {
    layers.emplace_back(*digest, size->get<uint64_t>());
  } else if (size->is_number_integer() && size->get<int64_t>() >= 0) {
    layers.emplace_back(*digest, static_cast<uint64_t>(size->get<int64_t>()));
  }
}

// "config" holds one object and "layers" holds a list, but either shape is accepted for either
// key. A missing key adds nothing.
void add_layers(const Json& manifest, const char* key, OllamaLayers& layers) {
  if (!manifest.is_object()) return;
  auto it = manifest.find(key);
  if (it == manifest.end()) return;
  if (it->is_array()) {
    for (const auto& entry : *it) add_layer(entry, layers);
  } else {
    add_layer(*it, layers);
  }
}

// A missing reply, any status other than 200, or a body that is not JSON all give nullopt.
std::optional<Json> request_json(const OllamaServer& server, std::string_view method, std::string_view path,
                                 const std::optional<Json>& body, uint64_t timeout) {
  auto reply = ollama_request(server, method, path, body, timeout);
  if (!reply || reply->status != 200) return std::nullopt;
  Json parsed = parse_json_or_discard(reply->body);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

std::vector<OllamaBackupCopy> backup_copies_of(const std::string& model, const Json& manifests,
                                               const platform::FileSystem& fs, const std::string& models) {
  std::vector<OllamaBackupCopy> copies;
  // A ggml manifest counts as a backup only when the model also has a llamacpp manifest; a model
  // with none yields no copies.
  if (!manifests.is_array() || std::none_of(manifests.begin(), manifests.end(),
                                            [](const Json& m) { return is_string_field(m, "runner", "llamacpp"); })) {
    return copies;
  }
  auto backups = ollama_manifest_digests(manifests);
  if (backups.empty()) return copies;
  // This set holds the layers of every non-backup manifest. A manifest whose blob cannot be read
  // adds none.
  std::set<std::string> in_use;
  for (const auto& entry : manifests) collect_manifest_layers(entry, backups, fs, models, in_use);
  for (const auto& digest : backups) {
    auto blob = read_ollama_blob_json(fs, models, digest);
    if (!blob) continue;
    // Only layers that no other manifest uses are counted. For example, a backup with layers A
    // (100 bytes) and B (50) where A is in use comes to 50. A backup whose layers are all shared
    // comes to 0 and is left out.
    uint64_t size = sum_unseen_sizes(parse_ollama_manifest(*blob), in_use);
    if (size > 0) copies.push_back({model, digest, size});
  }
  return copies;
}

}  // namespace

bool is_ollama_digest(std::string_view digest) {
  constexpr std::string_view kPrefix = "sha256:";
  // The digest must be exactly "sha256:" followed by 64 hex digits in either case, so the text can
  // serve as a file name inside the blobs folder.
  if (digest.size() != kPrefix.size() + 64 || !digest.starts_with(kPrefix)) return false;
  return std::all_of(digest.begin() + kPrefix.size(), digest.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

std::string ollama_models_folder(const platform::Environment& env, const std::string& home) {
  if (auto folder = env.var("OLLAMA_MODELS")) return *folder;
  return win_path::join(home, ".ollama\\models");
}

std::optional<Json> read_ollama_blob_json(const platform::FileSystem& fs, const std::string& models,
                                          std::string_view digest) {
  if (!is_ollama_digest(digest)) return std::nullopt;
  std::string name(digest);
  // The check above guarantees one colon at index 6, so "sha256:<hex>" becomes the file name
  // "sha256-<hex>".
  name[name.find(':')] = '-';
  std::string path = win_path::join(win_path::join(models, "blobs"), name);
  // The manifest's bound: a digest that names a model's weights is never read into memory.
  auto text = fs.read_file(path, kLargestManifest);
  if (!text) return std::nullopt;
  Json parsed = parse_json_or_discard(*text);
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

OllamaLayers parse_ollama_manifest(const Json& manifest) {
  OllamaLayers layers;
  add_layers(manifest, "config", layers);
  add_layers(manifest, "layers", layers);
  return layers;
}

std::vector<std::string> ollama_manifest_digests(const Json& manifests) {
  std::vector<std::string> digests;
  if (!manifests.is_array()) return digests;
  for (const auto& entry : manifests) {
    auto digest = string_field(entry, "digest");
    // Entries without a string digest are skipped even when their runner is ggml.
    if (digest && is_string_field(entry, "runner", "ggml")) digests.push_back(*digest);
  }
  return digests;
}

void collect_manifest_layers(const Json& entry, const std::vector<std::string>& backups, const platform::FileSystem& fs,
                             const std::string& models, std::set<std::string>& in_use) {
  auto digest = string_field(entry, "digest");
  // Backups are skipped so their own layers never enter the in-use set; otherwise every backup
  // would sum to zero.
  if (!digest || std::find(backups.begin(), backups.end(), *digest) != backups.end()) return;
  auto blob = read_ollama_blob_json(fs, models, *digest);
  if (!blob) return;
  for (auto& [layer, size] : parse_ollama_manifest(*blob)) in_use.insert(layer);
}

uint64_t sum_unseen_sizes(const OllamaLayers& layers, const std::set<std::string>& in_use) {
  uint64_t total = 0;
  for (const auto& [digest, size] : layers) {
    // A digest listed twice in one manifest is added twice.
    if (!in_use.count(digest)) total += size;
  }
  return total;
}

std::vector<SubItem> ollama_backup_sub_items(const std::vector<OllamaBackupCopy>& copies) {
  std::vector<SubItem> items;
  for (const auto& copy : copies) {
    items.push_back({copy.model + " (backup copy)", std::string(kItemPath) + copy.digest, copy.size, "directory", ""});
  }
  return items;
}

std::optional<std::vector<OllamaBackupCopy>> find_ollama_backup_copies(const platform::Platform& platform,
                                                                       const OllamaServer& server,
                                                                       const std::string& home) {
  auto tags = request_json(server, "GET", "/api/tags", std::nullopt, kListTimeoutSeconds);
  // With no tag list the result is nullopt. A reply without a "models" array gives an empty list
  // instead.
  if (!tags) return std::nullopt;
  std::string models = ollama_models_folder(platform.env, home);
  std::vector<OllamaBackupCopy> copies;
  auto list = tags->is_object() ? tags->find("models") : tags->end();
  if (list != tags->end() && list->is_array()) {
    for (const auto& entry : *list) {
      // The flag is checked before each model's request, and a raised flag discards the copies
      // found so far.
      if (server.cancel && server.cancel->load(std::memory_order_relaxed)) return std::nullopt;
      auto name = string_field(entry, "name");
      if (!name) continue;
      auto shown = request_json(server, "POST", "/api/show", Json{{"model", *name}}, kShowTimeoutSeconds);
      // A model whose details fail or lack "manifests" is skipped, and the remaining models still
      // count.
      if (!shown || !shown->is_object() || !shown->contains("manifests")) continue;
      for (auto& copy : backup_copies_of(*name, (*shown)["manifests"], platform.fs, models)) {
        copies.push_back(std::move(copy));
      }
    }
  }
  return copies;
}

std::optional<ScanItem> scan_ollama_backups(const platform::Platform& platform, const OllamaServer& server,
                                            const std::string& home) {
  auto copies = find_ollama_backup_copies(platform, server, home);
  if (!copies) return std::nullopt;
  auto rows = ollama_backup_sub_items(*copies);
  uint64_t size = 0;
  for (const auto& row : rows) size += row.size;
  // No copies, or copies summing to zero, give no item.
  if (size == 0) return std::nullopt;
  return described_item(std::string(kItemName), std::string(kItemPath), size, std::move(rows), Reclaim::Free);
}

}  // namespace kelpa
