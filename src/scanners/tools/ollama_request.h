// Kelpa's own minimal HTTP/1.0 client for the local Ollama server: one request text, the reply read
// until the server closes, its status and body. The whole exchange has its deadline, connect
// attempts included, so a server that answers a byte at a time cannot hold it longer.
//   find_header_end("HTTP/1.0 200 OK\r\n\r\n{}") => {"HTTP/1.0 200 OK", "{}"}
//   find_header_end("HTTP/1.0 200 OK\r\n{}")     => nullopt
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/platform.h"
#include "scan/records.h"

namespace kelpa {

inline constexpr uint16_t kOllamaPort = 11434;

// Where the server listens: 127.0.0.1:11434. Only a test build lets its tests say otherwise.
// `cancel`, when set, is the scan's flag: its exchanges end as soon as it is raised.
struct OllamaServer {
  platform::Loopback& loopback;
  uint16_t port = kOllamaPort;
  const std::atomic<bool>* cancel = nullptr;
};
OllamaServer ollama_server(const platform::Platform& platform);

struct OllamaReply {
  uint16_t status = 0;
  std::string body;
};

std::optional<std::pair<std::string, std::string>> find_header_end(std::string_view reply);

// nullopt on any failure to connect, send, receive or read a status line, when the whole exchange
// takes longer than `timeout_seconds`, and once the server's cancel flag is raised.
std::optional<OllamaReply> ollama_request(const OllamaServer& server, std::string_view method, std::string_view path,
                                          const std::optional<Json>& body, uint64_t timeout_seconds);

}  // namespace kelpa
