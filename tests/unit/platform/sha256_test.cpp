// SHA-256 on both hosts (OpenSSL here, the system's CNG on Windows) against the standard's test
// vectors, whole and fed in pieces.
#include "platform/sha256.h"

#include <gtest/gtest.h>

#include <string>

#include "duplicates/sha256_hex.h"

namespace kelpa {
namespace {

// Feeds the text in `piece`-byte updates, the last one shorter (10 bytes in pieces of 7 go as 7
// then 3); empty text gets no update at all, and a failed finish yields "failed", which matches no
// vector.
std::string digest_of(const std::string& text, size_t piece) {
  platform::Sha256 sha;
  for (size_t at = 0; at < text.size(); at += piece) sha.update(text.data() + at, std::min(piece, text.size() - at));
  auto bytes = sha.finish();
  return bytes ? Sha256Hex::from_bytes(*bytes).text() : "failed";
}

TEST(Sha256, MatchesTheStandardVectors) {
  struct Case {
    std::string input;
    const char* digest;
  };
  const std::vector<Case> cases = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1'000'000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    // One piece of a million feeds each vector in a single update; 7 and 4096 split it across
    // SHA-256's 64-byte blocks at uneven and at whole-block points.
    for (size_t piece : {size_t{1'000'000}, size_t{7}, size_t{4096}}) {
      // The million-byte input is checked whole and in 4096-byte pieces only.
      if (c.input.size() > 100'000 && piece == 7) continue;
      EXPECT_EQ(digest_of(c.input, piece), c.digest) << c.input.size() << " bytes in pieces of " << piece;
    }
  }
}

TEST(Sha256Hex, AcceptsOnlyWholeDigests) {
  const std::string digits(64, 'a');
  EXPECT_TRUE(Sha256Hex::parse(digits));
  EXPECT_EQ(Sha256Hex::parse(std::string(32, 'A') + std::string(32, '0'))->text(),
            std::string(32, 'A') + std::string(32, '0'));
  // One digit short, one too many, a non-hex digit and empty text are all refused.
  for (const std::string& bad : {digits.substr(1), digits + "a", std::string(63, 'a') + "g", std::string()}) {
    EXPECT_FALSE(Sha256Hex::parse(bad)) << bad;
  }
  EXPECT_EQ(ollama_blob_digits("sha256-" + digits), digits);
  EXPECT_EQ(ollama_blob_digits("sha256:" + digits), digits);
  // Only a lowercase "sha256" prefix followed by exactly one whole digest yields digits.
  for (const std::string& bad : {"sha256-" + digits + "-partial", "SHA256-" + digits, "sha512-" + digits, digits}) {
    EXPECT_FALSE(ollama_blob_digits(bad)) << bad;
  }
}

}  // namespace
}  // namespace kelpa
