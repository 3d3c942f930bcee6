// A real HTTPS server on 127.0.0.1 at a port the system picks, with the certificate and key it is
// given (made by the test with openssl), serving one connection at a time on its own thread. Each
// path is answered whole, cut short after half its body (the connection closed), or stalled after
// half its body until the server stops. POSIX with OpenSSL.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace kelpa::testing {

struct HttpsReply {
  enum class Kind { Whole, Truncated, Stalled } kind = Kind::Whole;
  int status = 200;
  std::string body;
};

class HttpsServer {
 public:
  HttpsServer(const std::string& certificate_file, const std::string& key_file);
  ~HttpsServer();
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;

  // What the server answers for `path` from now on; any other path is answered 404.
  void put(const std::string& path, HttpsReply reply);
  std::string url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  void serve();
  void answer(int connection);

  std::map<std::string, HttpsReply> replies_;
  void* context_ = nullptr;  // SSL_CTX
  int listener_ = -1;
  uint16_t port_ = 0;
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace kelpa::testing
