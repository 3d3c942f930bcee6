/*
 * Checks, builds and lower-cases 64-digit hexadecimal digest texts, and picks the digits out of an
 * Ollama blob name.
 */
#include "duplicates/sha256_hex.h"

#include <algorithm>

namespace kelpa {
namespace {

bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

std::optional<Sha256Hex> Sha256Hex::parse(std::string_view text) {
  if (text.size() != kDigits || !std::all_of(text.begin(), text.end(), is_hex_digit)) return std::nullopt;
  return Sha256Hex(std::string(text));
}

Sha256Hex Sha256Hex::from_bytes(const platform::Sha256Bytes& bytes) {
  static constexpr char kDigitsText[] = "0123456789abcdef";
  std::string text;
  text.reserve(kDigits);
  for (uint8_t b : bytes) {
    // The high half of each byte is written first, so 0xAB becomes "ab".
    text += kDigitsText[b >> 4];
    text += kDigitsText[b & 0x0F];
  }
  return Sha256Hex(std::move(text));
}

Sha256Hex Sha256Hex::lowered() const {
  std::string text = text_;
  for (char& c : text) {
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  }
  return Sha256Hex(std::move(text));
}

std::optional<std::string_view> ollama_blob_digits(std::string_view name) {
  // Checking the length first rejects any name with extra text after the digits. The view returned
  // points into `name`.
  if (name.size() != 7 + Sha256Hex::kDigits) return std::nullopt;
  if (!name.starts_with("sha256-") && !name.starts_with("sha256:")) return std::nullopt;
  std::string_view digits = name.substr(7);
  if (!Sha256Hex::parse(digits)) return std::nullopt;
  return digits;
}

}  // namespace kelpa
