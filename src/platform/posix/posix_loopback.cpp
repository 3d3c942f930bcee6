#include "platform/posix/posix_loopback.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace kelpa::platform {
namespace {

struct Socket {
  int fd = -1;
  ~Socket() {
    if (fd >= 0) ::close(fd);
  }
};

timeval as_timeval(uint64_t ms) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(ms / 1000);
  tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
  return tv;
}

bool connect_within(int fd, uint16_t port, uint64_t timeout_ms) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int flags = ::fcntl(fd, F_GETFL, 0);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (errno != EINPROGRESS) return false;
    pollfd waiting{fd, POLLOUT, 0};
    int ready;
    while ((ready = ::poll(&waiting, 1, static_cast<int>(timeout_ms))) < 0 && errno == EINTR) {
    }
    if (ready != 1) return false;
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return false;
  }
  return ::fcntl(fd, F_SETFL, flags) == 0;
}

}  // namespace

std::optional<std::string> PosixLoopback::exchange(uint16_t port, std::string_view request, uint64_t connect_timeout_ms,
                                                   uint64_t io_timeout_ms, size_t max_reply) {
  Socket socket{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  if (socket.fd < 0 || !connect_within(socket.fd, port, connect_timeout_ms)) return std::nullopt;
  timeval timeout = as_timeval(io_timeout_ms);
  if (::setsockopt(socket.fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0 ||
      ::setsockopt(socket.fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout) != 0) {
    return std::nullopt;
  }
  while (!request.empty()) {
    ssize_t sent = ::send(socket.fd, request.data(), request.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return std::nullopt;
    request.remove_prefix(static_cast<size_t>(sent));
  }
  std::string reply;
  char buffer[16384];
  for (;;) {
    ssize_t got = ::recv(socket.fd, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return reply;
    if (reply.size() + static_cast<size_t>(got) > max_reply) return std::nullopt;
    reply.append(buffer, static_cast<size_t>(got));
  }
}

}  // namespace kelpa::platform
