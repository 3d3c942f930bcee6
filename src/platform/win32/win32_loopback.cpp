#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/win32/win32_services.h"

namespace kelpa::platform {
namespace {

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

bool connect_within(SOCKET s, uint16_t port, uint64_t timeout_ms) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  u_long non_blocking = 1;
  if (ioctlsocket(s, FIONBIO, &non_blocking) != 0) return false;
  if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (WSAGetLastError() != WSAEWOULDBLOCK) return false;
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(s, &writable);
    FD_SET(s, &failed);
    timeval timeout{static_cast<long>(timeout_ms / 1000), static_cast<long>((timeout_ms % 1000) * 1000)};
    if (select(0, nullptr, &writable, &failed, &timeout) != 1 || !FD_ISSET(s, &writable)) return false;
    int error = 0;
    int length = sizeof error;
    if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0 || error != 0) return false;
  }
  u_long blocking = 0;
  return ioctlsocket(s, FIONBIO, &blocking) == 0;
}

}  // namespace

std::optional<std::string> Win32Loopback::exchange(uint16_t port, std::string_view request, uint64_t connect_timeout_ms,
                                                   uint64_t io_timeout_ms, size_t max_reply) {
  Winsock winsock;
  if (!winsock.ready) return std::nullopt;
  Socket socket{::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)};
  if (socket.s == INVALID_SOCKET || !connect_within(socket.s, port, connect_timeout_ms)) return std::nullopt;
  DWORD timeout = io_timeout_ms > MAXDWORD ? MAXDWORD : static_cast<DWORD>(io_timeout_ms);
  if (setsockopt(socket.s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout) != 0 ||
      setsockopt(socket.s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout) != 0) {
    return std::nullopt;
  }
  while (!request.empty()) {
    int chunk = request.size() > 65536 ? 65536 : static_cast<int>(request.size());
    int sent = send(socket.s, request.data(), chunk, 0);
    if (sent == SOCKET_ERROR && WSAGetLastError() == WSAEINTR) continue;
    if (sent <= 0) return std::nullopt;
    request.remove_prefix(static_cast<size_t>(sent));
  }
  std::string reply;
  char buffer[16384];
  for (;;) {
    int got = recv(socket.s, buffer, sizeof buffer, 0);
    if (got == SOCKET_ERROR && WSAGetLastError() == WSAEINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return reply;
    if (reply.size() + static_cast<size_t>(got) > max_reply) return std::nullopt;
    reply.append(buffer, static_cast<size_t>(got));
  }
}

}  // namespace kelpa::platform
