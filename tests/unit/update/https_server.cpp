/*
 * Implements HttpsServer. The constructor loads the certificate and key into a TLS context, binds
 * a loopback socket with port 0 so the system picks one, reads the chosen port back, and starts a
 * thread running serve. serve accepts, answers and closes one connection at a time. answer
 * completes the handshake, reads the path, looks up its reply under mutex_ and writes it, where a
 * Stalled reply waits on stopped_. The destructor sets stopping_, wakes that wait, shuts the
 * listener so accept fails, then joins the thread.
 */
#ifndef _WIN32
#include "update/https_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace kelpa::testing {
namespace {

// context_ is held as void* in the header, so it is cast back here.
SSL_CTX* ctx(void* context) { return static_cast<SSL_CTX*>(context); }

bool write_all(SSL* ssl, const std::string& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    // SSL_write may send only part of the bytes, so the loop continues from what was sent.
    int sent = SSL_write(ssl, bytes.data() + at, static_cast<int>(bytes.size() - at));
    if (sent <= 0) return false;
    at += static_cast<size_t>(sent);
  }
  return true;
}

// The path of the request's first line, "" when it cannot be read.
std::string read_path(SSL* ssl) {
  std::string request;
  char buffer[4096];
  // Reads until the blank line that ends the headers, or until 64 KiB have been read.
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
    int got = SSL_read(ssl, buffer, sizeof buffer);
    if (got <= 0) return "";
    request.append(buffer, static_cast<size_t>(got));
  }
  // In "GET /p HTTP/1.1" the path lies between the first two spaces. Without a second space, end
  // is npos and substr runs to the end.
  size_t start = request.find(' ');
  if (start == std::string::npos) return "";
  size_t end = request.find(' ', start + 1);
  return request.substr(start + 1, end - start - 1);
}

}  // namespace

HttpsServer::HttpsServer(const std::string& certificate_file, const std::string& key_file) {
  // A client that hangs up (a reply too long, a certificate refused) must not end the test program
  // when OpenSSL writes to the closed socket.
  ::signal(SIGPIPE, SIG_IGN);
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  context_ = context;
  if (!context || SSL_CTX_use_certificate_chain_file(context, certificate_file.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(context, key_file.c_str(), SSL_FILETYPE_PEM) != 1) {
    throw std::runtime_error("the test server's certificate does not load");
  }
  // sin_port is left 0 by the value-initialization below, so bind takes any free port.
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 8) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("the test server cannot listen");
  }
  // getsockname has filled in the port the system chose.
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

HttpsServer::~HttpsServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  // Without this wake, a stalled answer would never return and join would block.
  stopped_.notify_all();
  ::shutdown(listener_, SHUT_RDWR);
  thread_.join();
  ::close(listener_);
  SSL_CTX_free(ctx(context_));
}

void HttpsServer::put(const std::string& path, HttpsReply reply) {
  std::lock_guard lock(mutex_);
  replies_[path] = std::move(reply);
}

void HttpsServer::serve() {
  for (;;) {
    int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    // After the destructor's shutdown, accept fails and the thread returns.
    if (connection < 0) return;
    answer(connection);
    ::close(connection);
  }
}

void HttpsServer::answer(int connection) {
  SSL* ssl = SSL_new(ctx(context_));
  SSL_set_fd(ssl, connection);
  if (SSL_accept(ssl) == 1) {
    std::string path = read_path(ssl);
    // A path with no reply put for it is answered 404 "not here".
    HttpsReply reply{HttpsReply::Kind::Whole, 404, "not here"};
    {
      std::lock_guard lock(mutex_);
      if (auto it = replies_.find(path); it != replies_.end()) reply = it->second;
    }
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) +
                       " X\r\nContent-Length: " + std::to_string(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
    // For a 10-byte body, Whole sends 10 bytes, while Truncated and Stalled send 5.
    size_t sent = reply.kind == HttpsReply::Kind::Whole ? reply.body.size() : reply.body.size() / 2;
    // Truncated falls through and closes at once; Stalled holds the connection open until
    // stopping_ is set.
    if (write_all(ssl, head + reply.body.substr(0, sent)) && reply.kind == HttpsReply::Kind::Stalled) {
      std::unique_lock lock(mutex_);
      stopped_.wait(lock, [this] { return stopping_; });
    }
    SSL_shutdown(ssl);
  }
  SSL_free(ssl);
  // Clears errors left by a failed handshake or write so they do not carry over to the next
  // connection on this thread.
  ERR_clear_error();
}

}  // namespace kelpa::testing
#endif
