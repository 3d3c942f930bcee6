// What a software update needs of the host besides its download: signature checks and the install.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/io_error.h"

namespace kelpa::platform {

using Ed25519Signature = std::array<uint8_t, 64>;
using Ed25519PublicKey = std::array<uint8_t, 32>;
using Blake2b512 = std::array<uint8_t, 64>;

// The signature primitives of signed update packages.
class Signatures {
 public:
  virtual ~Signatures() = default;
  // true only when `signature` is the key's valid Ed25519 signature of `message`.
  virtual bool ed25519_verify(const Ed25519Signature& signature, std::string_view message,
                              const Ed25519PublicKey& key) const = 0;
  // BLAKE2b with a 64-byte digest and no key; nullopt when the library failed.
  virtual std::optional<Blake2b512> blake2b_512(std::string_view data) const = 0;
};

Signatures& refusing_signatures();

// Installs a verified update package the way this host installs the program.
class PackageInstaller {
 public:
  virtual ~PackageInstaller() = default;
  // The member of the update feed's `platforms` that holds this host's package, "" when the host
  // installs none.
  virtual std::string_view feed_platform() const = 0;
  // Installs the package's bytes, already verified by the caller. A failure leaves the installed
  // program as it was; its description says what went wrong.
  [[nodiscard]] virtual std::optional<IoError> install(std::string_view package) = 0;
};

PackageInstaller& refusing_package_installer();

}  // namespace kelpa::platform
