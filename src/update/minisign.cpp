/*
 * Parses minisign key and signature files and checks signatures through a platform::Signatures
 * service. Both parsers go through lines_of, which caps the size, accepts the raw file or its
 * base64, and splits it into lines; they then copy fixed-size base64 payloads into the header's
 * structs. verify_minisign checks the key id, then the signature over the data or its BLAKE2b-512
 * digest, then the global signature. signed_release_version reads the version from a comment that
 * has passed that check.
 */
#include "update/minisign.h"

#include <algorithm>
#include <vector>

#include "base/base64.h"

namespace kelpa {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";
constexpr size_t kMaxFileBytes = 4096;

// The file's lines without their line ends; a file given as base64 is decoded first.
std::optional<std::vector<std::string>> lines_of(std::string_view text) {
  // The cap applies to the text as given, before any base64 decoding.
  if (text.size() > kMaxFileBytes) return std::nullopt;
  std::string file(text);
  // Text without the untrusted-comment prefix is taken as base64 and must decode to text that has
  // it.
  if (!file.starts_with(kUntrusted)) {
    auto decoded = decode_base64(file);
    if (!decoded || !decoded->starts_with(kUntrusted)) return std::nullopt;
    file = std::move(*decoded);
  }
  std::vector<std::string> lines;
  size_t at = 0;
  // A trailing newline ends the loop without adding an empty last line. Empty lines in the middle
  // are kept, so the indexes match the file's lines.
  while (at < file.size()) {
    size_t end = file.find('\n', at);
    if (end == std::string::npos) end = file.size();
    std::string line = file.substr(at, end - at);
    if (line.ends_with('\r')) line.pop_back();
    lines.push_back(std::move(line));
    at = end + 1;
  }
  return lines;
}

// Copies exactly N bytes starting at `at`; each caller checks the length first.
template <size_t N>
void copy_bytes(std::array<uint8_t, N>& to, const std::string& from, size_t at) {
  std::copy_n(reinterpret_cast<const uint8_t*>(from.data()) + at, N, to.begin());
}

}  // namespace

Expected<MinisignKey> parse_minisign_key(std::string_view text) {
  auto lines = lines_of(text);
  // The first line is the untrusted comment and the second is the key payload.
  if (!lines || lines->size() < 2) return Error{"not a minisign public key"};
  auto bytes = decode_base64((*lines)[1]);
  // The 42 bytes are a 2-byte tag, an 8-byte key id at offset 2 and a 32-byte key at offset 10.
  if (!bytes || bytes->size() != 42 || !bytes->starts_with("Ed")) return Error{"not a minisign Ed25519 public key"};
  MinisignKey key;
  copy_bytes(key.id, *bytes, 2);
  copy_bytes(key.key, *bytes, 10);
  return key;
}

Expected<MinisignSignature> parse_minisign_signature(std::string_view text) {
  auto lines = lines_of(text);
  if (!lines || lines->size() < 4 || !(*lines)[2].starts_with(kTrusted)) return Error{"not a minisign signature"};
  auto bytes = decode_base64((*lines)[1]);
  auto global = decode_base64((*lines)[3]);
  // 74 = 2 tag + 8 key id + 64 signature. The global signature must decode to exactly 64 bytes.
  if (!bytes || bytes->size() != 74 || !global || global->size() != 64) return Error{"not a minisign signature"};
  MinisignSignature signature;
  if (bytes->starts_with("ED")) {
    signature.prehashed = true;
  } else if (!bytes->starts_with("Ed")) {
    return Error{"not a minisign Ed25519 signature"};
  }
  copy_bytes(signature.key_id, *bytes, 2);
  copy_bytes(signature.signature, *bytes, 10);
  // Stored without its prefix: this is the text that the global signature covers after the
  // signature bytes.
  signature.trusted_comment = (*lines)[2].substr(kTrusted.size());
  copy_bytes(signature.global_signature, *global, 0);
  return signature;
}

std::optional<std::string> verify_trusted_comment(const platform::Signatures& signatures, const MinisignKey& key,
                                                  const MinisignSignature& signature) {
  if (signature.key_id != key.id) return "it is signed by another key";
  // The trusted comment is signed too, so it cannot be swapped while the file's signature stays.
  std::string global(reinterpret_cast<const char*>(signature.signature.data()), signature.signature.size());
  global += signature.trusted_comment;
  if (!signatures.ed25519_verify(signature.global_signature, global, key.key)) {
    return "its trusted comment does not match its signature";
  }
  return std::nullopt;
}

Expected<std::string> signed_release_version(std::string_view trusted_comment) {
  constexpr std::string_view kField = "version:";
  std::optional<std::string> version;
  size_t at = 0;
  // Using <= lets a trailing separator give a final empty field. For example, "a " yields "a" and
  // then "", and `at` then moves to 3, past the size, which ends the loop.
  while (at <= trusted_comment.size()) {
    size_t end = trusted_comment.find_first_of("\t ", at);
    if (end == std::string_view::npos) end = trusted_comment.size();
    std::string_view field = trusted_comment.substr(at, end - at);
    if (field.starts_with(kField)) {
      // A second version field is an error even if it has the same value.
      if (version) return Error{"its trusted comment names more than one version"};
      version = std::string(field.substr(kField.size()));
    }
    at = end + 1;
  }
  // "version:" with nothing after it counts as no version.
  if (!version || version->empty()) return Error{"its trusted comment names no version"};
  return *version;
}

std::optional<std::string> verify_minisign(const platform::Signatures& signatures, const MinisignKey& key,
                                           const MinisignSignature& signature, std::string_view data) {
  if (signature.key_id != key.id) return "it is signed by another key";
  std::string digest;
  // For ED the 64-byte digest replaces the data as the signed message; `data` then views digest,
  // which must stay alive until the check.
  if (signature.prehashed) {
    auto hash = signatures.blake2b_512(data);
    if (!hash) return "its digest could not be computed";
    digest.assign(reinterpret_cast<const char*>(hash->data()), hash->size());
    data = digest;
  }
  if (!signatures.ed25519_verify(signature.signature, data, key.key)) return "its signature does not match";
  // The data's signature alone does not pass; the trusted comment must verify as well.
  return verify_trusted_comment(signatures, key, signature);
}

}  // namespace kelpa
