/*
 * Builds one HTTP/1.0 request text with its Content-Length and hands it to the loopback exchange,
 * together with a first connect window, a deadline in milliseconds, a reply cap and the cancel
 * flag. The reply bytes are then made into valid UTF-8 and split at the first blank line, and the
 * status code is read from the head.
 */
#include "scanners/tools/ollama_request.h"

#include <cctype>
#include <charconv>

#include <nlohmann/json.hpp>

#include "platform/utf8.h"

namespace kelpa {
namespace {

// The first connect attempt's window: a refused connect ends at once, and an unanswered one is
// made again with longer windows within the exchange's deadline.
constexpr uint64_t kFirstConnectWindowMs = 500;
// Far more than the model list of any real installation; a reply past it is not an answer.
constexpr size_t kMaxReplyBytes = 32 * 1024 * 1024;

// The status is the second whitespace-separated word of the head. "HTTP/1.0 200 OK" gives 200,
// while "HTTP/1.0" alone, "HTTP/1.0 2x0" or a code above 65535 gives nullopt.
std::optional<uint16_t> parse_status(std::string_view head) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  size_t first_end = head.find_first_of(kSpace, head.find_first_not_of(kSpace));
  size_t start = first_end == std::string_view::npos ? first_end : head.find_first_not_of(kSpace, first_end);
  if (start == std::string_view::npos) return std::nullopt;
  std::string_view code = head.substr(start, head.find_first_of(kSpace, start) - start);
  uint32_t value = 0;
  for (char c : code) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
    if (value > UINT16_MAX) return std::nullopt;
  }
  return static_cast<uint16_t>(value);
}

}  // namespace

OllamaServer ollama_server(const platform::Platform& platform) {
  OllamaServer server{platform.loopback};
#ifdef KELPA_TEST_SEAMS
  // Only a port that parses in full as a number from 0 to 65535 replaces the default; anything
  // else keeps 11434.
  if (auto text = platform.env.var("KELPA_TEST_OLLAMA_PORT")) {
    uint16_t port = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), port);
    if (error == std::errc() && end == text->data() + text->size()) server.port = port;
  }
#endif
  return server;
}

std::optional<std::pair<std::string, std::string>> find_header_end(std::string_view reply) {
  size_t at = reply.find("\r\n\r\n");
  if (at == std::string_view::npos) return std::nullopt;
  // The first blank line ends the head, so the body may itself contain one; the +4 skips the
  // separator.
  return std::pair{std::string(reply.substr(0, at)), std::string(reply.substr(at + 4))};
}

std::optional<OllamaReply> ollama_request(const OllamaServer& server, std::string_view method, std::string_view path,
                                          const std::optional<Json>& body, uint64_t timeout_seconds) {
  std::string content = body ? to_json_text(*body) : std::string();
  // HTTP/1.0 makes the server close the connection after its reply, and that close is what ends
  // the read. With no body the length is 0.
  std::string request = std::string(method) + " " + std::string(path) +
                        " HTTP/1.0\r\nHost: localhost\r\nContent-Type: application/json\r\nContent-Length: " +
                        std::to_string(content.size()) + "\r\n\r\n" + content;
  auto bytes = server.loopback.exchange(server.port, request, kFirstConnectWindowMs, timeout_seconds * 1000,
                                        kMaxReplyBytes, server.cancel);
  if (!bytes) return std::nullopt;
  auto parts = find_header_end(platform::to_valid_utf8(*bytes));
  if (!parts) return std::nullopt;
  auto status = parse_status(parts->first);
  if (!status) return std::nullopt;
  return OllamaReply{*status, std::move(parts->second)};
}

}  // namespace kelpa
