// A SHA-256 digest as text: always exactly 64 hexadecimal digits, so two digests are only ever
// compared whole. Digests compare as texts (case counts): computed ones are lower case, a Hugging
// Face blob's name is lower-cased, an Ollama blob's name is taken as written.
//   Sha256Hex::parse("ABC...64 digits")  => the same 64 digits
//   Sha256Hex::parse("abc")              => nullopt
//   ollama_blob_digits("sha256-" + 64 digits) => the 64 digits; "sha256-abc.partial" => nullopt
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/sha256.h"

namespace kelpa {

class Sha256Hex {
 public:
  static constexpr size_t kDigits = 64;

  // nullopt unless `text` is exactly 64 digits 0-9, a-f, A-F; kept as written.
  static std::optional<Sha256Hex> parse(std::string_view text);
  static Sha256Hex from_bytes(const platform::Sha256Bytes& bytes);
  Sha256Hex lowered() const;

  const std::string& text() const { return text_; }
  bool operator==(const Sha256Hex&) const = default;

 private:
  explicit Sha256Hex(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

// The digits of an Ollama blob name: exactly "sha256-" or "sha256:" and 64 hexadecimal digits.
std::optional<std::string_view> ollama_blob_digits(std::string_view name);

}  // namespace kelpa
