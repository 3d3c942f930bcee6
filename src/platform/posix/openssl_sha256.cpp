#include <openssl/evp.h>

#include "platform/sha256.h"

namespace kelpa::platform {

struct Sha256::State {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  bool ok = context && EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1;
  ~State() { EVP_MD_CTX_free(context); }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {}
Sha256::~Sha256() = default;

void Sha256::update(const void* data, size_t size) {
  if (state_->ok) state_->ok = EVP_DigestUpdate(state_->context, data, size) == 1;
}

std::optional<Sha256Bytes> Sha256::finish() {
  Sha256Bytes digest{};
  unsigned length = 0;
  if (!state_->ok || EVP_DigestFinal_ex(state_->context, digest.data(), &length) != 1 || length != digest.size()) {
    state_->ok = false;
    return std::nullopt;
  }
  state_->ok = false;
  return digest;
}

}  // namespace kelpa::platform
