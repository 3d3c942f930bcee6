// The updater end to end on this host: a real HTTPS server on loopback with a certificate authority
// made here by openssl, packages signed here by minisign, libcurl, libsodium and the archive
// install beside a stand-in program. Only a good, newer, verified package replaces the program;
// every other one is refused with its reason and leaves the program and its folder as they were.
#ifndef _WIN32
#include "update/updater.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/posix/archive_installer.h"
#include "platform/posix/curl_https_client.h"
#include "platform/posix/posix_processes.h"
#include "platform/sodium/sodium_signatures.h"
#include "support/fakes.h"
#include "update/https_server.h"

namespace kelpa {
namespace {

namespace fs = std::filesystem;
using testing::HttpsReply;
using testing::HttpsServer;
using testing::TempDir;

// Reads the whole file in binary mode so the package and signature bytes come back unchanged; a
// missing file reads as an empty string.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Writes in binary mode and truncates, so rewriting the program between cases leaves no earlier
// bytes behind.
void write_text(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Standard base64 with '=' padding, encoding the public key and the signature file as the feed and
// config carry them: a 1-byte input gives two digits then "==" (at 0, i 2 and 3 exceed the size of
// 1), and 3 bytes give four digits.
std::string base64(const std::string& bytes) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t at = 0; at < bytes.size(); at += 3) {
    uint32_t group = static_cast<uint8_t>(bytes[at]) << 16;
    if (at + 1 < bytes.size()) group |= static_cast<uint8_t>(bytes[at + 1]) << 8;
    if (at + 2 < bytes.size()) group |= static_cast<uint8_t>(bytes[at + 2]);
    // Digit i is written while at + i <= size, so a group holding n real bytes yields n + 1 digits
    // and the rest are '='.
    for (size_t i = 0; i < 4; ++i) out += at + i <= bytes.size() ? digits[group >> (18 - 6 * i) & 63] : '=';
  }
  return out;
}

// Everything signed and certified once for the suite: the authority, the server's certificate for
// 127.0.0.1, the release key and another key, and the packages with their signatures.
class Material {
 public:
  // Makes the authority, the loopback certificate, two minisign key pairs, two archives and every
  // signature in one temporary folder, which lives as long as this object.
  Material() {
    auto in = [this](const std::string& name) { return (dir_.path() / name).string(); };
    // Builds a minisign signing command whose -t text becomes the trusted comment, where the
    // updater reads the signed version; extra options such as " -l" go straight after -S.
    auto sign = [&in](const char* key, const char* file, const char* comment, const char* signature,
                      const char* options = "") {
      return std::string("minisign -S") + options + " -s " + in(key) + " -m " + in(file) + " -t '" + comment + "' -x " +
             in(signature);
    };
    write_text(dir_.path() / "san.txt", "subjectAltName=IP:127.0.0.1\n");
    fs::create_directories(dir_.path() / "new");
    // The good package holds a program named kelpa that prints 0.9.16, so the installed file can
    // be told apart from the old one, which prints 0.9.15.
    write_text(dir_.path() / "new" / "kelpa", "#!/bin/sh\necho 0.9.16\n");
    fs::create_directories(dir_.path() / "wrong");
    write_text(dir_.path() / "wrong" / "readme", "no program here\n");
    // The commands run in this order because each step uses files made by earlier ones: the server
    // certificate needs the authority key and san.txt, and every signature needs its archive and
    // key. -W leaves the keys without a password so signing never prompts.
    const std::string commands[] = {
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj '/CN=Kelpa Test CA'"
        " -keyout " +
            in("ca.key") + " -out " + in("ca.pem"),
        "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj '/CN=127.0.0.1' -keyout " +
            in("server.key") + " -out " + in("server.csr"),
        "openssl x509 -req -days 2 -in " + in("server.csr") + " -CA " + in("ca.pem") + " -CAkey " + in("ca.key") +
            " -CAcreateserial -extfile " + in("san.txt") + " -out " + in("server.pem"),
        "minisign -G -W -p " + in("release.pub") + " -s " + in("release.key"),
        "minisign -G -W -p " + in("other.pub") + " -s " + in("other.key"),
        "tar -czf " + in("new.tar.gz") + " -C " + in("new") + " kelpa",
        "tar -czf " + in("wrong.tar.gz") + " -C " + in("wrong") + " readme",
        sign("release.key", "new.tar.gz", "file:new.tar.gz version:0.9.16", "new.minisig"),
        sign("release.key", "new.tar.gz", "version:0.9.16", "legacy.minisig", " -l"),
        sign("other.key", "new.tar.gz", "version:0.9.16", "other.minisig"),
        sign("release.key", "wrong.tar.gz", "version:0.9.16", "wrong.minisig"),
        // The same package vouched for as other releases, or as none.
        sign("release.key", "new.tar.gz", "version:0.9.14", "older.minisig"),
        sign("release.key", "new.tar.gz", "version:0.9.15", "running.minisig"),
        sign("release.key", "new.tar.gz", "version:0.9.17", "later.minisig"),
        "minisign -S -s " + in("release.key") + " -m " + in("new.tar.gz") + " -x " + in("unversioned.minisig"),
    };
    // Output and input are discarded so no tool can wait on the terminal; any nonzero exit throws
    // with the failing command, and the suite stops before any test runs against half-made
    // material.
    for (const auto& command : commands) {
      if (std::system((command + " >/dev/null 2>&1 </dev/null").c_str()) != 0) {
        throw std::runtime_error("test material: " + command);
      }
    }
  }
  std::string path(const std::string& name) const { return (dir_.path() / name).string(); }
  std::string text(const std::string& name) const { return read_text(dir_.path() / name); }

 private:
  TempDir dir_;
};

// Built on the first call and kept for the whole run, so the slow openssl and minisign work
// happens once; every fixture shares the same keys and certificate.
const Material& material() {
  static Material made;
  return made;
}

// A signature file whose trusted comment was changed after signing.
std::string with_changed_comment(std::string signature) {
  // The marker is 18 characters long ("\n" plus "trusted comment: "), so the "x" lands at the
  // start of the comment text and the signed bytes are unchanged while the global signature over
  // the comment no longer holds.
  size_t at = signature.find("\ntrusted comment: ");
  return signature.insert(at + 18, "x");
}

// The feed offers one release for linux-x86_64 only, with the signature file's whole text in
// base64 as its signature; notes and date stay fixed because no test depends on them.
std::string feed(const std::string& version, const std::string& url, const std::string& signature) {
  Json feed{{"version", version},
            {"notes", "Faster scans"},
            {"pub_date", "2026-12-01T10:00:00Z"},
            {"platforms", {{"linux-x86_64", {{"signature", base64(signature)}, {"url", url}}}}}};
  return feed.dump();
}

class UpdaterTest : public ::testing::Test {
 protected:
  // Every test starts from the old program alone in its folder. The one-second stall timeout keeps
  // the stalling-server cases short; the package timeout stays much longer so a real download is
  // never cut off.
  UpdaterTest() {
    write_text(program(), kOldProgram);
    limits.stall_timeout_ms = 1000;
    limits.package_timeout_ms = 20'000;
  }

  fs::path program() const { return folder_.path() / "kelpa"; }

  // Without trust the authority path is empty, so the client falls back to the system's trust
  // store, which does not know the authority made here. The running version is always 0.9.15.
  Updater updater(bool trusted = true) {
    return Updater(platform_,
                   UpdateConfig{server.url("/updater.json"), base64(material().text("release.pub")),
                                trusted ? material().path("ca.pem") : std::string(), limits},
                   "0.9.15");
  }

  // Serves `package` with the signature file's text in a feed offering `version`, checks, and
  // installs what is offered.
  std::optional<Error> update(const std::string& version, const std::string& signature, HttpsReply package) {
    // The package goes up before the feed so the feed's URL already answers when install fetches
    // it.
    server.put("/kelpa.tar.gz", std::move(package));
    server.put("/updater.json", {HttpsReply::Kind::Whole, 200, feed(version, server.url("/kelpa.tar.gz"), signature)});
    auto updates = updater();
    auto offer = updates.check();
    if (!offer) return offer.error();
    // A check that succeeds but offers nothing gets its own text, so cases that expect no offer
    // can tell it from a refusal.
    if (!*offer) return Error{"nothing offered"};
    return updates.install((*offer)->version, events);
  }

  // The program as it was, and nothing left beside it.
  void expect_untouched() {
    EXPECT_EQ(read_text(program()), kOldProgram);
    // A count of exactly one means no download, extracted folder or backup was left beside the
    // program.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_.path()), fs::directory_iterator()), 1);
  }

  static constexpr const char* kOldProgram = "#!/bin/sh\necho 0.9.15\n";
  TempDir folder_;
  testing::MapEnvironment env_;
  testing::NoFiles files_;
  testing::ManualClock clock_;
  platform::CurlHttpsClient https_;
  platform::SodiumSignatures signatures_;
  platform::PosixProcessRunner tar_;
  // Member order matters: folder_ is declared above, so program() can be used here, and platform_
  // binds to members that are already built.
  platform::ArchiveInstaller installer_{program().string(), tar_};
  platform::Platform platform_{
      .env = env_, .fs = files_, .clock = clock_, .https = https_, .signatures = signatures_, .installer = installer_};
  // The server presents the certificate signed by the test authority for 127.0.0.1.
  HttpsServer server{material().path("server.pem"), material().path("server.key")};
  testing::RecordingSink events;
  // Read only when updater() is called, so a test can change these limits before it calls update
  // or check.
  UpdateLimits limits;
};

HttpsReply whole(const std::string& body) { return {HttpsReply::Kind::Whole, 200, body}; }

TEST_F(UpdaterTest, InstallsANewerPackageSignedEitherWay) {
  const std::string package = material().text("new.tar.gz");
  // Both signature formats go through the same install: the default prehashed one and the legacy
  // one made with -l.
  for (const char* signature : {"new.minisig", "legacy.minisig"}) {
    // Each pass restores the old program and clears events so the second pass is judged on its
    // own.
    write_text(program(), kOldProgram);
    events.events.clear();
    auto failure = update("0.9.16", material().text(signature), whole(package));
    ASSERT_FALSE(failure) << signature << ": " << failure->text;
    EXPECT_EQ(read_text(program()), "#!/bin/sh\necho 0.9.16\n");
    // The installed program has to stay executable; only the owner bit is checked.
    EXPECT_EQ(fs::status(program()).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_.path()), fs::directory_iterator()), 1);

    auto progress = events.payloads("update-progress");
    // Progress is expected as Started with the package's full length, at least one Progress, then
    // Finished; the chunk lengths have to add up to exactly the bytes served.
    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ(progress.front(), (Json{{"event", "Started"}, {"data", {{"contentLength", package.size()}}}}));
    EXPECT_EQ(progress.back(), (Json{{"event", "Finished"}, {"data", Json::object()}}));
    uint64_t received = 0;
    for (const auto& event : progress) {
      if (event["event"] == "Progress") received += event["data"]["chunkLength"].get<uint64_t>();
    }
    EXPECT_EQ(received, package.size());
  }
}

TEST_F(UpdaterTest, RefusesEveryBadPackageAndLeavesTheProgram) {
  const std::string package = material().text("new.tar.gz");
  const std::string good = material().text("new.minisig");
  struct Case {
    const char* what;
    std::string signature;
    HttpsReply reply;
    std::string error;
  };
  // Each case fails at a different stage: signature bytes, key, trusted comment, signature format,
  // download, and archive contents. The archive case is signed over the bytes it carries, so it
  // passes every check and is refused only at install.
  const Case cases[] = {
      {"a signature of other bytes", material().text("wrong.minisig"), whole(package),
       "the update was refused: its signature does not match. Nothing was installed."},
      {"another key", material().text("other.minisig"), whole(package),
       "the update was refused: it is signed by another key. Nothing was installed."},
      {"a changed trusted comment", with_changed_comment(good), whole(package),
       "the update was refused: its trusted comment does not match its signature. Nothing was installed."},
      {"no signature at all", "", whole(package),
       "the update was refused: its signature is not a minisign signature. Nothing was installed."},
      {"a truncated download",
       good,
       {HttpsReply::Kind::Truncated, 200, package},
       "the update could not be downloaded: the server's reply ended early. Nothing was installed."},
      {"a missing package",
       good,
       {HttpsReply::Kind::Whole, 404, "gone"},
       "the update could not be downloaded: the server answered HTTP 404. Nothing was installed."},
      {"a signed archive without the program", material().text("wrong.minisig"), whole(material().text("wrong.tar.gz")),
       "the update could not be installed: the package does not hold the program kelpa. Kelpa was left as it was."},
      // Last: the server holds the stalled connection until it stops.
      {"a stalling server",
       good,
       {HttpsReply::Kind::Stalled, 200, package},
       "the update could not be downloaded: the server did not answer in time. Nothing was installed."},
  };
  for (const auto& c : cases) {
    auto failure = update("0.9.16", c.signature, c.reply);
    ASSERT_TRUE(failure) << c.what;
    // starts_with is used because the message may go on after the fixed part.
    EXPECT_TRUE(failure->text.starts_with(c.error)) << c.what << ": " << failure->text;
    expect_untouched();
  }
}

TEST_F(UpdaterTest, InstallsOnlyTheNewerReleaseItsSignatureNames) {
  struct Case {
    const char* signature;
    const char* feed_version;
    std::string error;
  };
  // The version signed in the trusted comment decides, not the feed's: the same bytes are refused
  // when the comment names an older, equal, later or missing version. With the feed at 0.9.14 the
  // check itself offers nothing.
  const Case cases[] = {
      {"older.minisig", "0.9.16", "its signed version 0.9.14 is not newer than the running version 0.9.15"},
      {"older.minisig", "0.9.14", ""},  // not offered at all
      {"running.minisig", "0.9.16", "its signed version 0.9.15 is not newer than the running version 0.9.15"},
      {"later.minisig", "0.9.16", "its signed version 0.9.17 is not the offered version 0.9.16"},
      {"unversioned.minisig", "0.9.16", "its trusted comment names no version"},
  };
  for (const auto& c : cases) {
    events.events.clear();
    auto failure = update(c.feed_version, material().text(c.signature), whole(material().text("new.tar.gz")));
    ASSERT_TRUE(failure) << c.signature;
    std::string expected = c.error.empty() ? "nothing offered"
                                           : "the update was refused: " + c.error + ". Nothing was installed.";
    EXPECT_EQ(failure->text, expected) << c.signature;
    // No progress events means each refusal came before any byte of the package was fetched.
    EXPECT_TRUE(events.payloads("update-progress").empty()) << c.signature << ": refused before any download";
    expect_untouched();
  }
}

TEST_F(UpdaterTest, RefusesAPackageLargerThanItsLimit) {
  // The limit is set before update(), which builds the updater and so copies these limits.
  limits.package_bytes = 100;
  auto failure = update("0.9.16", material().text("new.minisig"), whole(material().text("new.tar.gz")));
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->text,
            "the update could not be downloaded: the server's reply is larger than allowed. Nothing was installed.");
  expect_untouched();
}

TEST_F(UpdaterTest, OffersOnlyAStrictlyNewerRelease) {
  // Equal and older versions, including one far older, are checked; none is offered.
  for (const char* version : {"0.9.15", "0.9.14", "0.1.0"}) {
    server.put("/updater.json", whole(feed(version, server.url("/kelpa.tar.gz"), material().text("new.minisig"))));
    auto updates = updater();
    auto offer = updates.check();
    ASSERT_TRUE(offer.ok()) << offer.error().text;
    EXPECT_FALSE(*offer) << version;
    // A stale feed's release cannot be installed by naming it either.
    EXPECT_EQ(updates.install(version, events)->text,
              std::string("no update to version ") + version + " has been offered");
  }
  expect_untouched();
}

// Each case fails at check, before any install: at transport, size limit, trust, JSON parsing,
// version syntax, or a duplicated key.
TEST_F(UpdaterTest, ACheckThatFailsSaysWhy) {
  struct Case {
    const char* what;
    HttpsReply feed;
    size_t feed_limit;
    bool trusted;
    std::string error;
  };
  const Case cases[] = {
      {"a missing feed",
       {HttpsReply::Kind::Whole, 404, "no"},
       65536,
       true,
       "the update feed could not be read: the server answered HTTP 404"},
      {"a feed too large", whole(std::string(70000, ' ')), 65536, true,
       "the update feed could not be read: the server's reply is larger than allowed"},
      {"a server the system does not trust", whole("{}"), 65536, false,
       "the update feed could not be read: the server's certificate was not accepted"},
      {"a feed that is no JSON", whole("<html>"), 65536, true, "the update feed is not valid: it is not a JSON object"},
      {"a feed without a version number", whole(feed("latest", "https://x", "")), 65536, true,
       "the update feed's version latest is not a version"},
      {"a feed that names its version twice",
       whole(R"({"version": "0.9.14", "version": "9.9.9", "platforms": {"linux-x86_64": {"url": "https://x", )"
             R"("signature": "x"}}})"),
       65536, true, "the update feed is not valid: it holds a key twice"},
      // Last: the server holds the stalled connection until it stops.
      {"a stalled feed",
       {HttpsReply::Kind::Stalled, 200, "{\"version\": \"0.9.16\"}"},
       65536,
       true,
       "the update feed could not be read: the server did not answer in time"},
  };
  for (const auto& c : cases) {
    server.put("/updater.json", c.feed);
    // feed_bytes is set before updater(c.trusted) copies the limits for this case.
    limits.feed_bytes = c.feed_limit;
    auto offer = updater(c.trusted).check();
    ASSERT_FALSE(offer.ok()) << c.what;
    EXPECT_TRUE(offer.error().text.starts_with(c.error)) << c.what << ": " << offer.error().text;
  }
}

TEST_F(UpdaterTest, FetchesOnlyHttpsAddresses) {
  // An http address is offered and check accepts it; the refusal comes only at install, before any
  // connection.
  server.put("/updater.json", whole(feed("0.9.16", "http://127.0.0.1:1/kelpa.tar.gz", material().text("new.minisig"))));
  auto updates = updater();
  auto offer = updates.check();
  ASSERT_TRUE(offer.ok() && *offer);
  auto failure = updates.install("0.9.16", events);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->text,
            "the update could not be downloaded: only https addresses are allowed. Nothing was installed.");
  expect_untouched();
}

}  // namespace
}  // namespace kelpa
#else
#include <gtest/gtest.h>

// The suite needs openssl, minisign, tar and a POSIX process runner, so on Windows it is reported
// as skipped, not passed.
TEST(UpdaterTest, OnlyOnPosix) {
  GTEST_SKIP() << "the Windows updater has its own suite under Wine (tests/update_win32)";
}
#endif
