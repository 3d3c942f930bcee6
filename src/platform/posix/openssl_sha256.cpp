// OpenSSL's SHA-256 routines called directly, not through EVP: the same code (the CPU's SHA
// instructions where it has them), without the providers, configuration file and method lookups
// EVP sets up first, which cost a short run more than its hashing and make hashing workers queue
// on the library's lock once per digest.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

#include "platform/sha256.h"

namespace kelpa::platform {

struct Sha256::State {
  SHA256_CTX context;
  bool ok = SHA256_Init(&context) == 1;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {}
Sha256::~Sha256() = default;

void Sha256::update(const void* data, size_t size) {
  if (state_->ok) state_->ok = SHA256_Update(&state_->context, data, size) == 1;
}

std::optional<Sha256Bytes> Sha256::finish() {
  Sha256Bytes digest{};
  if (!state_->ok || SHA256_Final(digest.data(), &state_->context) != 1) {
    state_->ok = false;
    return std::nullopt;
  }
  state_->ok = false;
  return digest;
}

}  // namespace kelpa::platform
