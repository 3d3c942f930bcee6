// minisign's public-key and signature files, read and checked here: the key file is an untrusted
// comment line and the base64 of "Ed", the 8-byte key id and the 32-byte Ed25519 key; the signature
// file is an untrusted comment, the base64 of the algorithm ("Ed": the file itself is signed, "ED":
// its BLAKE2b-512 digest is), the key id and the 64-byte signature, then a trusted comment and the
// base64 of the signature of the first signature followed by the trusted comment's text.
//   parse_minisign_key("untrusted comment: minisign public key 72...\nRWRymPKS...\n") => key id, key
//   verify_minisign(signatures, key, signature, bytes) => nullopt when both signatures hold
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "base/expected.h"
#include "platform/update_services.h"

namespace kelpa {

using MinisignKeyId = std::array<uint8_t, 8>;

struct MinisignKey {
  MinisignKeyId id{};
  platform::Ed25519PublicKey key{};
};

struct MinisignSignature {
  bool prehashed = false;  // "ED": the signed message is the data's BLAKE2b-512 digest
  MinisignKeyId key_id{};
  platform::Ed25519Signature signature{};
  std::string trusted_comment;
  platform::Ed25519Signature global_signature{};
};

// The key file's text, or the base64 of that text (the form the program is configured with).
Expected<MinisignKey> parse_minisign_key(std::string_view text);
// The signature file's text, or the base64 of that text (the form an update feed carries).
Expected<MinisignSignature> parse_minisign_signature(std::string_view text);
// nullopt when the signature is the key's and holds for `data`, else the reason it does not.
std::optional<std::string> verify_minisign(const platform::Signatures& signatures, const MinisignKey& key,
                                           const MinisignSignature& signature, std::string_view data);
// nullopt when the signature is the key's and its trusted comment is the one signed with it, else
// the reason it is not. Needs no data: the global signature covers the signature and the comment.
std::optional<std::string> verify_trusted_comment(const platform::Signatures& signatures, const MinisignKey& key,
                                                  const MinisignSignature& signature);

// The release a package's signer vouched for: the one "version:" field among the trusted comment's
// fields (separated by tabs or spaces; minisign's own "timestamp:" and "file:" may stand beside it).
// Trust it only after verify_trusted_comment.
//   "timestamp:1797267739\tfile:kelpa-setup.exe\tversion:0.9.16" => "0.9.16"
//   "timestamp:1797267739\tfile:kelpa-setup.exe"                 => error: names no version
Expected<std::string> signed_release_version(std::string_view trusted_comment);

}  // namespace kelpa
