/*
 * Checks Ed25519 signatures and makes BLAKE2b-512 digests with libsodium, and both refuse when the
 * library failed to start.
 */
#include "platform/posix/sodium_signatures.h"

#include <sodium.h>

namespace kelpa::platform {

// sodium_init may run more than once; a library that cannot start verifies nothing.
SodiumSignatures::SodiumSignatures() : ready_(sodium_init() >= 0) {}

bool SodiumSignatures::ed25519_verify(const Ed25519Signature& signature, std::string_view message,
                                      const Ed25519PublicKey& key) const {
  // True only when libsodium returns 0 for this signature, message and key, so a failed start
  // verifies nothing.
  if (!ready_) return false;
  return crypto_sign_verify_detached(signature.data(), reinterpret_cast<const unsigned char*>(message.data()),
                                     message.size(), key.data()) == 0;
}

std::optional<Blake2b512> SodiumSignatures::blake2b_512(std::string_view data) const {
  if (!ready_) return std::nullopt;
  Blake2b512 digest;
  // Unkeyed BLAKE2b, with the output length set to the digest's own size.
  if (crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                         nullptr, 0) != 0) {
    return std::nullopt;
  }
  return digest;
}

}  // namespace kelpa::platform
