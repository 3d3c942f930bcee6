#include "support/loopback_server.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <chrono>
#include <stdexcept>
#include <string_view>

namespace kelpa::testing {
namespace {

// The few calls whose names or types differ between the hosts.
#ifdef _WIN32
using Socket = SOCKET;
const Socket kNoSocket = INVALID_SOCKET;
void close_socket(Socket s) { closesocket(s); }
void stop_listening(Socket s) { closesocket(s); }
Socket accept_one(Socket listener) { return accept(listener, nullptr, nullptr); }
int send_some(Socket s, std::string_view bytes) {
  // send takes an int length, so one call sends at most 64 KiB; the caller loops over the rest.
  return send(s, bytes.data(), bytes.size() > 65536 ? 65536 : static_cast<int>(bytes.size()), 0);
}
// Winsock counts its start-ups: one for the server's whole life.
struct Winsock {
  Winsock() {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("Winsock does not start");
  }
  ~Winsock() { WSACleanup(); }
};
#else
using Socket = int;
const Socket kNoSocket = -1;
void close_socket(Socket s) { ::close(s); }
// shutdown wakes the accept that waits on another thread; closing comes after that thread ends.
void stop_listening(Socket s) { ::shutdown(s, SHUT_RDWR); }
Socket accept_one(Socket listener) { return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC); }
// MSG_NOSIGNAL makes a write to a closed peer return an error instead of raising SIGPIPE.
long send_some(Socket s, std::string_view bytes) { return ::send(s, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
#endif

Socket as_socket(uintptr_t s) { return static_cast<Socket>(s); }

}  // namespace

LoopbackServer::LoopbackServer(Handler handler) : handler_(std::move(handler)) {
#ifdef _WIN32
  // As a function-local static, Winsock starts with the first server built and is cleaned up at
  // program exit, shared by every later server.
  static Winsock winsock;
  Socket listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
#else
  Socket listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
#endif
  listener_ = static_cast<uintptr_t>(listener);
  // Zero-initialized, so sin_port is 0 and bind takes any free port.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener == kNoSocket || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 8) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (listener != kNoSocket) close_socket(listener);
    throw std::runtime_error("loopback server cannot listen");
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

LoopbackServer::~LoopbackServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopped_.notify_all();
  // On POSIX this shutdown only wakes accept. The socket is closed below, after join, so serve
  // never touches a closed descriptor.
  stop_listening(as_socket(listener_));
  thread_.join();
#ifndef _WIN32
  close_socket(as_socket(listener_));
#endif
}

std::vector<std::string> LoopbackServer::requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

void LoopbackServer::serve() {
  for (;;) {
    Socket connection = accept_one(as_socket(listener_));
    if (connection == kNoSocket) return;
    answer(static_cast<uintptr_t>(connection));
    close_socket(connection);
  }
}

void LoopbackServer::answer(uintptr_t connection) {
  Socket fd = as_socket(connection);
  std::string request;
  char buffer[4096];
  size_t head_end;
  // Reads until the blank line that ends the head; a peer that closes first leaves the request
  // unrecorded.
  while ((head_end = request.find("\r\n\r\n")) == std::string::npos) {
    auto got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) return;
    request.append(buffer, static_cast<size_t>(got));
  }
  size_t length = 0;
  if (auto at = request.find("Content-Length: "); at != std::string::npos && at < head_end) {
    // 16 is the length of "Content-Length: ", and stoul stops at the \r. So "Content-Length:
    // 12\r\n" gives 12, and the loop below reads until head_end + 4 + 12 bytes have arrived. The
    // match is exact and case-sensitive; without it the body length stays 0.
    length = std::stoul(request.substr(at + 16));
  }
  while (request.size() < head_end + 4 + length) {
    auto got = ::recv(fd, buffer, sizeof buffer, 0);
    // An early close ends the wait; what arrived is still recorded and handled.
    if (got <= 0) break;
    request.append(buffer, static_cast<size_t>(got));
  }
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
  }
  std::string line = request.substr(0, request.find("\r\n"));
  std::string method = line.substr(0, line.find(' '));
  // For "GET /v1/x HTTP/1.1" the method is "GET", and the path runs from after the first space to
  // the last one: "/v1/x".
  std::string path = line.substr(method.size() + 1, line.rfind(' ') - method.size() - 1);
  auto action = handler_(method, path, request.substr(head_end + 4));
  if (action.kind == ServerAction::Kind::Hang) {
    std::unique_lock lock(mutex_);
    // wait releases mutex_ while blocked, so requests() still answers during a hang.
    stopped_.wait(lock, [this] { return stopping_; });
    return;
  }
  if (action.kind == ServerAction::Kind::Trickle) {
    std::unique_lock lock(mutex_);
    for (char byte : action.bytes) {
      if (send_some(fd, std::string_view(&byte, 1)) <= 0) return;
      // Sends one byte, then waits up to a second, a wait that ends early once the destructor sets
      // stopping_.
      if (stopped_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_; })) return;
    }
    return;
  }
  // Reply and Close share this path. Close carries no bytes, so nothing is sent and serve closes
  // the connection.
  std::string_view rest = action.bytes;
  while (!rest.empty()) {
    auto sent = send_some(fd, rest);
    if (sent <= 0) return;
    rest.remove_prefix(static_cast<size_t>(sent));
  }
}

}  // namespace kelpa::testing
