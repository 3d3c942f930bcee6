#include "platform/posix/posix_loopback.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace kelpa::platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

// How often a wait looks at the cancel flag.
constexpr int64_t kCancelSliceMs = 20;

struct Socket {
  int fd = -1;
  Socket() = default;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() { reset(); }
  void reset(int other = -1) {
    if (fd >= 0) ::close(fd);
    fd = other;
  }
};

// Waits until the socket is ready for `events`; false once `until` passes or the exchange is
// cancelled first.
bool wait_for(int fd, short events, SteadyClock::time_point until, const std::atomic<bool>* cancel) {
  for (;;) {
    if (cancel && cancel->load(std::memory_order_relaxed)) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - SteadyClock::now()).count();
    if (left <= 0) return false;
    pollfd waiting{fd, events, 0};
    int ready = ::poll(&waiting, 1, static_cast<int>(std::min(left, kCancelSliceMs)));
    if (ready < 0 && errno != EINTR) return false;
    if (ready > 0) return true;
  }
}

enum class Connect { Made, Failed, Unanswered };

Connect connect_within(int fd, uint16_t port, SteadyClock::time_point until, const std::atomic<bool>* cancel) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return Connect::Made;
  if (errno != EINPROGRESS) return Connect::Failed;
  // The socket is looked at once more after the window: a thread that ran late (a loaded machine
  // may leave it waiting longer than the window) still takes a connection made in time.
  pollfd made{fd, POLLOUT, 0};
  if (!wait_for(fd, POLLOUT, until, cancel) && ::poll(&made, 1, 0) <= 0) return Connect::Unanswered;
  int error = 0;
  socklen_t length = sizeof error;
  return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0 ? Connect::Made : Connect::Failed;
}

// A connection to the port, made by attempts whose windows follow loopback_connect_window; false
// once one is refused, the deadline passes or the exchange is cancelled.
bool connect_by(Socket& socket, uint16_t port, uint64_t connect_timeout_ms, SteadyClock::time_point deadline,
                const std::atomic<bool>* cancel) {
  for (uint64_t attempt = 0;; ++attempt) {
    auto window = std::chrono::milliseconds(loopback_connect_window(connect_timeout_ms, attempt));
    auto until = std::min(deadline, SteadyClock::now() + window);
    socket.reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.fd < 0) return false;
    Connect made = connect_within(socket.fd, port, until, cancel);
    if (made != Connect::Unanswered) return made == Connect::Made;
    if (until >= deadline || (cancel && cancel->load(std::memory_order_relaxed))) return false;
  }
}

}  // namespace

std::optional<std::string> PosixLoopback::exchange(uint16_t port, std::string_view request, uint64_t connect_timeout_ms,
                                                   uint64_t deadline_ms, size_t max_reply,
                                                   const std::atomic<bool>* cancel) {
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(deadline_ms);
  Socket socket;
  if (!connect_by(socket, port, connect_timeout_ms, deadline, cancel)) return std::nullopt;
  while (!request.empty()) {
    if (!wait_for(socket.fd, POLLOUT, deadline, cancel)) return std::nullopt;
    ssize_t sent = ::send(socket.fd, request.data(), request.size(), MSG_NOSIGNAL);
    if (sent < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (sent <= 0) return std::nullopt;
    request.remove_prefix(static_cast<size_t>(sent));
  }
  std::string reply;
  char buffer[16384];
  for (;;) {
    if (!wait_for(socket.fd, POLLIN, deadline, cancel)) return std::nullopt;
    ssize_t got = ::recv(socket.fd, buffer, sizeof buffer, 0);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return reply;
    if (reply.size() + static_cast<size_t>(got) > max_reply) return std::nullopt;
    reply.append(buffer, static_cast<size_t>(got));
  }
}

}  // namespace kelpa::platform
