// Ed25519 and BLAKE2b through libsodium, on both systems (the Windows build compiles its sources).
#pragma once

#include "platform/update_services.h"

namespace kelpa::platform {

class SodiumSignatures final : public Signatures {
 public:
  SodiumSignatures();
  bool ed25519_verify(const Ed25519Signature& signature, std::string_view message,
                      const Ed25519PublicKey& key) const override;
  std::optional<Blake2b512> blake2b_512(std::string_view data) const override;

 private:
  bool ready_ = false;
};

}  // namespace kelpa::platform
