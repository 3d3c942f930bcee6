#include "clean/ollama_backup_removal.h"

#include <nlohmann/json.hpp>

#include "base/tool_output.h"
#include "scanners/tools/ollama_backups.h"

namespace kelpa {
namespace {

constexpr uint64_t kDeleteTimeoutSeconds = 60;

// Once deleted, the copy is no longer listed, so what only it holds is measured first. A copy the
// server no longer lists (gone since the scan, or now sharing all its layers) frees nothing.
uint64_t backup_copy_size(const platform::Platform& platform, const OllamaServer& server, const std::string& home,
                          std::string_view digest) {
  auto copies = find_ollama_backup_copies(platform, server, home);
  if (!copies) return 0;
  for (const auto& copy : *copies) {
    if (copy.digest == digest) return copy.size;
  }
  return 0;
}

}  // namespace

RemovalOutcome remove_ollama_backup(const platform::Platform& platform, const OllamaServer& server,
                                    const std::string& home, std::string_view digest) {
  if (!is_ollama_digest(digest)) return RemovalOutcome::failed("Unrecognised Ollama backup copy.");
  uint64_t size = backup_copy_size(platform, server, home, digest);
  auto reply = ollama_request(server, "DELETE", "/api/delete", Json{{"model", std::string(digest)}},
                              kDeleteTimeoutSeconds);
  if (!reply) return RemovalOutcome::failed("Ollama isn't running. Start Ollama, then clean again.");
  if (reply->status == 200) return RemovalOutcome::freed(size);
  return RemovalOutcome::failed("Ollama refused to remove the backup (" + std::to_string(reply->status) +
                                "): " + std::string(trim_space(reply->body)));
}

}  // namespace kelpa
