// SHA-256 over bytes fed in pieces: OpenSSL's EVP on the POSIX stand-in, the system's CNG
// (BCrypt) on Windows. One object per computation; not shared between threads.
//   Sha256 h; h.update("abc", 3); h.finish()
//     => ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad (as 32 bytes)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace kelpa::platform {

using Sha256Bytes = std::array<uint8_t, 32>;

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(const void* data, size_t size);
  // The digest of everything fed in; nullopt when the library failed at any point. Once only.
  std::optional<Sha256Bytes> finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kelpa::platform
