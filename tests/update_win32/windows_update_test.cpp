// The updater on Windows, under Wine: WinHTTP against a real HTTPS server on loopback (its
// authority made at test time), libsodium checking packages signed at test time by minisign, and
// the real kelpa-setup.exe run silently over a stand-in program in a temp folder. Started by
// serve_update.py, which serves the feeds and names them in KELPA_TEST_UPDATE_SERVER.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "platform/sodium/sodium_signatures.h"
#include "platform/win32/setup_installer.h"
#include "platform/win32/winhttp_https_client.h"
#include "support/fakes.h"
#include "update/updater.h"

namespace kelpa {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string seam(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

class WindowsUpdateTest : public ::testing::Test {
 protected:
  WindowsUpdateTest() { std::ofstream(program(), std::ios::binary) << kOldProgram; }

  fs::path program() const { return folder_.path() / "kelpa.exe"; }

  Updater updater(const std::string& feed, bool trusted = true) {
    UpdateLimits limits;
    limits.stall_timeout_ms = 5000;
    limits.package_timeout_ms = 60'000;
    return Updater(platform_,
                   UpdateConfig{seam("KELPA_TEST_UPDATE_SERVER") + feed, seam("KELPA_TEST_UPDATE_PUBKEY"),
                                trusted ? seam("KELPA_TEST_UPDATE_CA") : std::string(), limits},
                   "0.9.15");
  }

  std::optional<Error> update(const std::string& feed) {
    auto updates = updater(feed);
    auto offer = updates.check();
    if (!offer) return offer.error();
    if (!*offer) return Error{"nothing offered"};
    return updates.install((*offer)->version, events_);
  }

  static constexpr const char* kOldProgram = "the program as it was";
  testing::TempDir folder_;
  testing::MapEnvironment env_;
  testing::NoFiles files_;
  testing::ManualClock clock_;
  platform::WinHttpClient https_;
  platform::SodiumSignatures signatures_;
  platform::SetupInstaller installer_{program().string()};
  platform::Platform platform_{
      .env = env_, .fs = files_, .clock = clock_, .https = https_, .signatures = signatures_, .installer = installer_};
  testing::RecordingSink events_;
};

TEST_F(WindowsUpdateTest, InstallsTheSignedInstallerOverTheProgram) {
  ASSERT_FALSE(seam("KELPA_TEST_UPDATE_SERVER").empty()) << "run through serve_update.py";
  auto failure = update("/good.json");
  ASSERT_FALSE(failure) << failure->text;
  EXPECT_NE(read_text(program()), kOldProgram);
  EXPECT_TRUE(read_text(program()).starts_with("MZ"));
  EXPECT_TRUE(fs::exists(folder_.path() / "uninstall.exe"));
  EXPECT_FALSE(fs::exists(folder_.path() / "kelpa.exe.old"));
  auto progress = events_.payloads("update-progress");
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), (Json{{"event", "Finished"}, {"data", Json::object()}}));

  // What the installer put in the user's registry and menu goes with its uninstaller, which copies
  // itself away and goes on from there: the folder emptied is its end.
  std::wstring uninstall = L"\"" + (folder_.path() / "uninstall.exe").wstring() + L"\" /S";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(
      CreateProcessW(nullptr, uninstall.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
  WaitForSingleObject(process.hProcess, 60'000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  for (int i = 0; i < 200 && fs::exists(program()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(fs::exists(program()));
}

TEST_F(WindowsUpdateTest, RefusesEveryBadPackageAndLeavesTheProgram) {
  struct Case {
    const char* feed;
    std::string error;
  };
  const Case cases[] = {
      {"/bad-signature.json", "the update was refused: its signature does not match. Nothing was installed."},
      {"/other-key.json", "the update was refused: it is signed by another key. Nothing was installed."},
      {"/installs-nothing.json",
       "the update could not be installed: the installer left no program behind. Kelpa was left as it was."},
      {"/missing.json", "the update feed could not be read: the server answered HTTP 404"},
  };
  for (const auto& c : cases) {
    auto failure = update(c.feed);
    ASSERT_TRUE(failure) << c.feed;
    EXPECT_TRUE(failure->text.starts_with(c.error)) << c.feed << ": " << failure->text;
    EXPECT_EQ(read_text(program()), kOldProgram) << c.feed;
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_.path()), fs::directory_iterator()), 1) << c.feed;
  }
}

// Wine refuses the unknown authority without naming the certificate as the cause (Windows does).
TEST_F(WindowsUpdateTest, RefusesAServerItCannotTrust) {
  auto offer = updater("/good.json", false).check();
  ASSERT_FALSE(offer);
  const std::string& text = offer.error().text;
  EXPECT_TRUE(text.starts_with("the update feed could not be read: the server's certificate was not accepted") ||
              text.starts_with("the update feed could not be read: the secure connection to the server failed"))
      << text;
}

}  // namespace
}  // namespace kelpa
