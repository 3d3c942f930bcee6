#include "clean/ollama_backup_removal.h"

#include <nlohmann/json.hpp>

#include "base/tool_output.h"
#include "scanners/ollama_backups.h"

namespace kelpa {
namespace {

constexpr uint64_t kDeleteTimeoutSeconds = 60;

}  // namespace

RemovalOutcome remove_ollama_backup(const OllamaServer& server, std::string_view digest) {
  if (!is_ollama_digest(digest)) return RemovalOutcome::failed("Unrecognised Ollama backup copy.");
  auto reply = ollama_request(server, "DELETE", "/api/delete", Json{{"model", std::string(digest)}},
                              kDeleteTimeoutSeconds);
  if (!reply) return RemovalOutcome::failed("Ollama isn't running. Start Ollama, then clean again.");
  if (reply->status == 200) return RemovalOutcome::freed(0);
  return RemovalOutcome::failed("Ollama refused to remove the backup (" + std::to_string(reply->status) +
                                "): " + std::string(trim_space(reply->body)));
}

}  // namespace kelpa
