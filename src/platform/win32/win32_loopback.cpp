#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>

#include "platform/win32/win32_services.h"

namespace kelpa::platform {
namespace {

// How often a wait looks at the cancel flag.
constexpr ULONGLONG kCancelSliceMs = 20;

// Winsock counts its start-ups, so each exchange takes and releases its own.
struct Winsock {
  bool ready = false;
  Winsock() {
    WSADATA data;
    ready = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~Winsock() {
    if (ready) WSACleanup();
  }
};

struct Socket {
  SOCKET s = INVALID_SOCKET;
  Socket() = default;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() { reset(); }
  void reset(SOCKET other = INVALID_SOCKET) {
    if (s != INVALID_SOCKET) closesocket(s);
    s = other;
  }
};

// Waits until the socket can be written (or, for a connect, has failed) or read; false once
// `until` (a GetTickCount64 time) passes or the exchange is cancelled first.
bool wait_for(SOCKET s, bool write, ULONGLONG until, const std::atomic<bool>* cancel) {
  for (;;) {
    if (cancel && cancel->load(std::memory_order_relaxed)) return false;
    ULONGLONG now = GetTickCount64();
    if (now >= until) return false;
    ULONGLONG slice = std::min(until - now, kCancelSliceMs);
    fd_set ready, failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(s, &ready);
    FD_SET(s, &failed);
    timeval timeout{0, static_cast<long>(slice * 1000)};
    int count = select(0, write ? nullptr : &ready, write ? &ready : nullptr, &failed, &timeout);
    if (count == SOCKET_ERROR) return false;
    if (count > 0) return FD_ISSET(s, &ready) != 0;
  }
}

enum class Connect { Made, Failed, Unanswered };

Connect connect_within(SOCKET s, uint16_t port, ULONGLONG until, const std::atomic<bool>* cancel) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return Connect::Made;
  if (WSAGetLastError() != WSAEWOULDBLOCK) return Connect::Failed;
  // The socket is looked at once more after the window: a thread that ran late (a loaded machine
  // may leave it waiting longer than the window) still takes a connection made in time.
  bool writable = wait_for(s, true, until, cancel) || wait_for(s, true, GetTickCount64() + 1, nullptr);
  int error = 0;
  int length = sizeof error;
  if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0) return Connect::Failed;
  // A refused connect wakes the wait through its error set; a wait that ran out saw no answer.
  if (error != 0) return Connect::Failed;
  return writable ? Connect::Made : Connect::Unanswered;
}

// A connection to the port, made by attempts whose windows follow loopback_connect_window; false
// once one is refused, the deadline passes or the exchange is cancelled.
bool connect_by(Socket& socket, uint16_t port, uint64_t connect_timeout_ms, ULONGLONG deadline,
                const std::atomic<bool>* cancel) {
  for (uint64_t attempt = 0;; ++attempt) {
    ULONGLONG until = std::min(deadline, GetTickCount64() + loopback_connect_window(connect_timeout_ms, attempt));
    socket.reset(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
    u_long non_blocking = 1;
    if (socket.s == INVALID_SOCKET || ioctlsocket(socket.s, FIONBIO, &non_blocking) != 0) return false;
    Connect made = connect_within(socket.s, port, until, cancel);
    if (made != Connect::Unanswered) return made == Connect::Made;
    if (until >= deadline || (cancel && cancel->load(std::memory_order_relaxed))) return false;
  }
}

}  // namespace

std::optional<std::string> Win32Loopback::exchange(uint16_t port, std::string_view request, uint64_t connect_timeout_ms,
                                                   uint64_t deadline_ms, size_t max_reply,
                                                   const std::atomic<bool>* cancel) {
  const ULONGLONG deadline = GetTickCount64() + deadline_ms;
  Winsock winsock;
  if (!winsock.ready) return std::nullopt;
  Socket socket;
  if (!connect_by(socket, port, connect_timeout_ms, deadline, cancel)) return std::nullopt;
  while (!request.empty()) {
    if (!wait_for(socket.s, true, deadline, cancel)) return std::nullopt;
    int chunk = request.size() > 65536 ? 65536 : static_cast<int>(request.size());
    int sent = send(socket.s, request.data(), chunk, 0);
    if (sent == SOCKET_ERROR && (WSAGetLastError() == WSAEINTR || WSAGetLastError() == WSAEWOULDBLOCK)) continue;
    if (sent <= 0) return std::nullopt;
    request.remove_prefix(static_cast<size_t>(sent));
  }
  std::string reply;
  char buffer[16384];
  for (;;) {
    if (!wait_for(socket.s, false, deadline, cancel)) return std::nullopt;
    int got = recv(socket.s, buffer, sizeof buffer, 0);
    if (got == SOCKET_ERROR && (WSAGetLastError() == WSAEINTR || WSAGetLastError() == WSAEWOULDBLOCK)) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return reply;
    if (reply.size() + static_cast<size_t>(got) > max_reply) return std::nullopt;
    reply.append(buffer, static_cast<size_t>(got));
  }
}

}  // namespace kelpa::platform
