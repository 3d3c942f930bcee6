// The pieces an update is judged by: strict base64, the version order that keeps old releases out,
// the feed's fields, and minisign's key and signature files as minisign itself writes them.
#include <gtest/gtest.h>

#include "base/base64.h"
#include "support/fakes.h"
#include "update/minisign.h"
#include "update/update_feed.h"
#include "update/updater.h"
#include "update/version_order.h"

namespace kelpa {
namespace {

// Only complete, '='-padded text in the standard alphabet is accepted; an empty string decodes to
// an empty result.
TEST(Base64, DecodesOnlyStrictPaddedText) {
  EXPECT_EQ(decode_base64("aGk="), "hi");
  EXPECT_EQ(decode_base64("aGkh"), "hi!");
  EXPECT_EQ(decode_base64("aA=="), "h");
  EXPECT_EQ(decode_base64(""), "");
  // In order, these are refused for: missing padding, a '-' character, padding in the middle, too
  // much padding, data after padding, and a line break.
  for (const char* bad : {"aGk", "a-k=", "aG=k", "a===", "aGk=aGk=", "aG\nk="}) {
    EXPECT_EQ(decode_base64(bad), std::nullopt) << bad;
  }
}

// is_newer_version gives true or false when both versions read, and nullopt when either does not.
TEST(VersionOrder, OnlyAStrictlyLaterReleaseIsNewer) {
  struct Case {
    const char* offered;
    const char* running;
    std::optional<bool> newer;
  };
  // Parts compare as numbers: 0.10.0 beats 0.9.15 because 10 > 9, and 0.9.2 loses because 2 < 15.
  // A pre-release sorts before its release, numeric pre-release parts compare as numbers (rc.10 >
  // rc.9), and "+build" is ignored. Two parts, a 'v' prefix, a leading zero, an empty text, "dev"
  // and a part too large to hold all give nullopt.
  const Case cases[] = {
      {"0.9.16", "0.9.15", true},          {"0.10.0", "0.9.15", true},
      {"1.0.0", "0.99.99", true},          {"0.9.15", "0.9.15", false},
      {"0.9.14", "0.9.15", false},         {"0.9.2", "0.9.15", false},
      {"1.0.0-rc.1", "0.9.15", true},      {"1.0.0-rc.1", "1.0.0", false},
      {"1.0.0", "1.0.0-rc.1", true},       {"1.0.0-rc.10", "1.0.0-rc.9", true},
      {"1.0.0-rc.1", "1.0.0-beta", true},  {"0.9.16+build.5", "0.9.15", true},
      {"0.10", "0.9.15", std::nullopt},    {"v0.9.16", "0.9.15", std::nullopt},
      {"0.9.016", "0.9.15", std::nullopt}, {"", "0.9.15", std::nullopt},
      {"0.9.16", "dev", std::nullopt},     {"99999999999999999999.0.0", "0.9.15", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_newer_version(c.offered, c.running), c.newer) << c.offered << " vs " << c.running;
}

// The feed's version, notes and the entry for the named platform are read; each missing or wrong
// piece gets its own error text.
TEST(UpdateFeed, ReadsThePlatformsPackageAndNamesWhatIsMissing) {
  auto offer = parse_update_feed(
      R"({"version":"0.9.16","notes":"Fixes","pub_date":"2026-12-01T10:00:00Z",
          "platforms":{"linux-x86_64":{"signature":"c2ln","url":"https://example.test/k.tar.gz"}}})",
      "linux-x86_64");
  ASSERT_TRUE(offer.ok()) << offer.error().text;
  EXPECT_EQ(offer->version, "0.9.16");
  EXPECT_EQ(offer->notes, "Fixes");
  EXPECT_EQ(offer->url, "https://example.test/k.tar.gz");
  EXPECT_EQ(offer->signature, "c2ln");

  struct Case {
    const char* feed;
    const char* error;
  };
  // A duplicate key is refused both at the top level and inside a platform entry, even when the
  // rest of the feed is complete.
  const Case cases[] = {
      {"not json", "it is not a JSON object"},
      {"[]", "it is not a JSON object"},
      {R"({"platforms":{}})", "it has no version"},
      {R"({"version":16,"platforms":{}})", "version is not a text"},
      {R"({"version":"0.9.16"})", "it has no platforms"},
      {R"({"version":"0.9.16","platforms":{"windows-x86_64":{"signature":"s","url":"u"}}})",
       "it has no package for linux-x86_64"},
      {R"({"version":"0.9.16","platforms":{"linux-x86_64":{"url":"u"}}})", "it has no signature"},
      {R"({"version":"0.9.16","platforms":{"linux-x86_64":{"signature":"s","url":"u"}},"x":[[[[[[[[[]]]]]]]]]})",
       "it is nested too deeply"},
      {R"({"version":"0.9.14","version":"9.9.9","platforms":{"linux-x86_64":{"signature":"s","url":"u"}}})",
       "it holds a key twice"},
      {R"({"version":"9.9.9","platforms":{"linux-x86_64":{"signature":"s","url":"u","url":"v"}}})",
       "it holds a key twice"},
  };
  for (const auto& c : cases) {
    auto bad = parse_update_feed(c.feed, "linux-x86_64");
    ASSERT_FALSE(bad.ok()) << c.feed;
    EXPECT_EQ(bad.error().text, c.error) << c.feed;
  }
}

// Written by minisign 0.11 for the same key: the key file, a prehashed ("ED") signature of "hello\n"
// and a legacy ("Ed") one.
constexpr const char* kKeyFile =
    "untrusted comment: minisign public key "
    "DBD038F992F29872\nRWRymPKS+TjQ22p6ikd5RVeW9Fgw17q/jb0E6TIT4D2PGqP1jUSuHcf+\n";
constexpr const char* kPrehashed =
    "untrusted comment: signature from minisign secret key\n"
    "RURymPKS+TjQ23lYV8DvHUYgcsjPjxwrU4ZhaMYBM+G9f7ko/3kLzPuIXj0niglsoK1XhVRvy8E4PCHVnkLrMrApVYd3VGiWugg=\n"
    "trusted comment: trusted c\n"
    "5i7Fg9Xd6IcyPtKvk1XsVVo3ouaS0rhvNMveCv+KUhobznqt8MeF3KwmfK1TPwthXBgIJAPpFPfWFbEImbKICw==\n";
constexpr const char* kLegacy =
    "untrusted comment: signature from minisign secret key\n"
    "RWRymPKS+TjQ2+9C5puv70UyRJwoY0Cu/Y4ldUAhyeSPNvZWfcGPWJWYUEEzPUmfcCyIPylEChXez/AfotQIIXDvsQGh7PLZGgs=\n"
    "trusted comment: timestamp:1797267739\tfile:f\n"
    "2m6I3fSDzIFUFTeTtuMCzvvk7WVij9mWUca24VZtyNz0AV5CFkl97CylH/rKzqT+FAoMopke2mzwXPfEjIF9Bw==\n";

// One key parsed from its file must match the key id in both signatures. The prehashed flag
// separates the two forms, and the trusted comment is the text after "trusted comment: ".
TEST(Minisign, ReadsKeyAndBothSignatureFormsAsTextOrBase64) {
  auto key = parse_minisign_key(kKeyFile);
  ASSERT_TRUE(key.ok()) << key.error().text;
  EXPECT_EQ(key->id, (MinisignKeyId{0x72, 0x98, 0xf2, 0x92, 0xf9, 0x38, 0xd0, 0xdb}));
  auto prehashed = parse_minisign_signature(kPrehashed);
  ASSERT_TRUE(prehashed.ok());
  EXPECT_TRUE(prehashed->prehashed);
  EXPECT_EQ(prehashed->key_id, key->id);
  EXPECT_EQ(prehashed->trusted_comment, "trusted c");
  auto legacy = parse_minisign_signature(kLegacy);
  ASSERT_TRUE(legacy.ok());
  EXPECT_FALSE(legacy->prehashed);
  EXPECT_EQ(legacy->trusted_comment, "timestamp:1797267739\tfile:f");

  // The configuration and the feed carry the files as base64 of their text.
  auto key_b64 = parse_minisign_key(
      "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgREJEMDM4Rjk5MkYyOTg3MgpSV1J5bVBLUytUalEyMnA2aWtkNVJWZVc5Rmd3"
      "MTdxL2piMEU2VElUNEQyUEdxUDFqVVN1SGNmKwo=");
  // The base64 form must yield the same key as the plain text.
  ASSERT_TRUE(key_b64.ok());
  EXPECT_EQ(key_b64->key, key->key);
}

// signed_release_version takes the value of a field that begins with "version:", with fields
// separated by tabs or spaces. It needs exactly one such field with a non-empty value;
// "file:version:0.9.16" does not count, because that field begins with "file:".
TEST(Minisign, TheSignedReleaseIsTheOneVersionFieldOfTheTrustedComment) {
  struct Case {
    const char* comment;
    const char* version;  // or the error
  };
  const Case cases[] = {
      {"version:0.9.16", "0.9.16"},
      {"timestamp:1797267739\tfile:kelpa-setup.exe\tversion:0.9.16", "0.9.16"},
      {"file:kelpa-linux.tar.gz version:1.0.0-rc.1", "1.0.0-rc.1"},
      {"timestamp:1797267739\tfile:f", "its trusted comment names no version"},
      {"", "its trusted comment names no version"},
      {"version:", "its trusted comment names no version"},
      {"file:version:0.9.16", "its trusted comment names no version"},
      {"version:0.9.14 version:0.9.16", "its trusted comment names more than one version"},
  };
  for (const auto& c : cases) {
    auto version = signed_release_version(c.comment);
    EXPECT_EQ(version ? *version : version.error().text, c.version) << c.comment;
  }
}

TEST(Minisign, RefusesWhatIsNotItsFormat) {
  // Refused as keys: an empty text, a key line without its comment line, a key line cut short, and
  // a key line with different leading characters.
  for (const char* bad : {"", "RWRymPKS+TjQ22p6ikd5RVeW9Fgw17q/jb0E6TIT4D2PGqP1jUSuHcf+",
                          "untrusted comment: x\nRWRymPKS+TjQ22p6ikd5RVeW9Fgw17q/jb0E6TIT4D2P\n",
                          "untrusted comment: x\nQkxymPKS+TjQ22p6ikd5RVeW9Fgw17q/jb0E6TIT4D2PGqP1jUSuHcf+\n"}) {
    EXPECT_FALSE(parse_minisign_key(bad).ok()) << bad;
  }
  std::string no_trusted_line = kLegacy;
  // The signature is broken in three ways: its trusted comment line loses its prefix, its
  // signature line's first four characters are changed, or eight characters are cut from its last
  // line. A key file given as a signature must also fail.
  no_trusted_line.replace(no_trusted_line.find("trusted comment: "), 17, "comment: ");
  std::string other_algorithm = kLegacy;
  other_algorithm.replace(other_algorithm.find("RWRy"), 4, "QkJy");
  std::string short_global = kLegacy;
  short_global.replace(short_global.find("2m6I"), 8, "");
  for (const std::string& bad : {std::string(kKeyFile), no_trusted_line, other_algorithm, short_global}) {
    EXPECT_FALSE(parse_minisign_signature(bad).ok()) << bad;
  }
}

// A host that supplies no updater services (a Windows build without libsodium) refuses before it fetches.
TEST(Updater, AHostWithoutUpdatesRefusesEveryStep) {
  testing::MapEnvironment env;
  testing::NoFiles files;
  testing::ManualClock clock;
  platform::Platform platform{.env = env, .fs = files, .clock = clock};
  // check fails with the build's message. install, with no offer made, returns an error naming the
  // version and sends no events.
  Updater updater(platform, update_config(env), "0.9.15");
  auto offer = updater.check();
  ASSERT_FALSE(offer.ok());
  EXPECT_EQ(offer.error().text, "updates are not available in this build");
  testing::RecordingSink events;
  EXPECT_EQ(updater.install("0.9.16", events)->text, "no update to version 0.9.16 has been offered");
  EXPECT_TRUE(events.events.empty());
}

}  // namespace
}  // namespace kelpa
