// A real HTTP server on 127.0.0.1 at a port the system picks, serving one connection at a time on
// its own thread. Each request (the raw bytes) is recorded and handed to the test's handler, which
// says what the server does with it: reply with these bytes and close, close at once, hold the
// connection without a word until the server stops, or send the reply one byte a second until the
// server stops. BSD sockets on POSIX, Winsock on Windows.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kelpa::testing {

struct ServerAction {
  enum class Kind { Reply, Close, Hang, Trickle } kind = Kind::Reply;
  std::string bytes;

  static ServerAction reply(int status, const std::string& body) {
    return {Kind::Reply, "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: application/json\r\n\r\n" + body};
  }
  static ServerAction raw(std::string bytes) { return {Kind::Reply, std::move(bytes)}; }
  static ServerAction close() { return {Kind::Close, {}}; }
  static ServerAction hang() { return {Kind::Hang, {}}; }
  static ServerAction trickle(int status, const std::string& body) {
    return {Kind::Trickle, reply(status, body).bytes};
  }
};

class LoopbackServer {
 public:
  using Handler =
      std::function<ServerAction(const std::string& method, const std::string& path, const std::string& body)>;
  explicit LoopbackServer(Handler handler);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  uint16_t port() const { return port_; }
  std::vector<std::string> requests();

 private:
  void serve();
  void answer(uintptr_t connection);

  Handler handler_;
  uintptr_t listener_;  // a socket of either host
  uint16_t port_ = 0;
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace kelpa::testing
