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
  ~Socket() {
    if (s != INVALID_SOCKET) closesocket(s);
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

bool connect_within(SOCKET s, uint16_t port, ULONGLONG until, const std::atomic<bool>* cancel) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return true;
  if (WSAGetLastError() != WSAEWOULDBLOCK || !wait_for(s, true, until, cancel)) return false;
  int error = 0;
  int length = sizeof error;
  return getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) == 0 && error == 0;
}

}  // namespace

std::optional<std::string> Win32Loopback::exchange(uint16_t port, std::string_view request, uint64_t connect_timeout_ms,
                                                   uint64_t deadline_ms, size_t max_reply,
                                                   const std::atomic<bool>* cancel) {
  const ULONGLONG start = GetTickCount64();
  const ULONGLONG deadline = start + deadline_ms;
  const ULONGLONG connected_by = std::min(deadline, start + connect_timeout_ms);
  Winsock winsock;
  if (!winsock.ready) return std::nullopt;
  Socket socket{::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)};
  u_long non_blocking = 1;
  if (socket.s == INVALID_SOCKET || ioctlsocket(socket.s, FIONBIO, &non_blocking) != 0 ||
      !connect_within(socket.s, port, connected_by, cancel)) {
    return std::nullopt;
  }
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
