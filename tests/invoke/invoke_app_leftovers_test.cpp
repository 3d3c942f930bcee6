// Leftovers of uninstalled apps and dead startup entries through the real kelpa-invoke: on this
// host against the registry's stand-in and stand-in system programs, on Windows (and Wine) against
// the real registry and Recycle Bin.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "support/fakes.h"
#include "support/host_registry.h"
#include "support/invoke_process.h"
#include "support/registry_values.h"

namespace kelpa {
namespace {

namespace fs = std::filesystem;
using testing::answer;

const std::string kRun = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const std::string kBackup = "Kelpa startup entry backup - KelpaTestDead.reg";

// Creates the parent folders first, then writes `bytes` copies of 'x', replacing any file already
// there; SetUp passes 2 << 20, which is 2,097,152 bytes for each data file.
void write(const fs::path& p, size_t bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << std::string(bytes, 'x');
}

// Reads the whole file in binary mode, so the CRLF line endings of the expected backup text are
// compared exactly as written.
std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Builds a user home with leftover data folders and Run entries for kelpa-invoke to scan and
// clean; on Windows these are the real registry and profile paths, elsewhere they are mapped
// through the environment that env() returns.
class InvokeAppLeftovers : public ::testing::Test {
 protected:
  void SetUp() override {
    // QwzxOldEditor has no Uninstall entry, while Zoom's folder sits beside an Uninstall entry
    // whose DisplayName is Zoom, and the scan must list only the first of these two.
    write(home_host() / "AppData/Roaming/QwzxOldEditor/data.bin", 2 << 20);
    write(home_host() / "AppData/Roaming/Zoom/data.bin", 2 << 20);
    write(home_host() / "AppData/Local/Packages/Old.Store_x1/data.bin", 2 << 20);
    // This file exists so that KelpaTestLive points at a real program and must not be reported as
    // a dead startup entry.
    write(home_host() / "Apps/live.exe", 10);
    fs::create_directories(home_host() / "AppData/Local/Temp");
    registry.set("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KelpaTestZoom",
                 testing::reg_sz("DisplayName", "Zoom"));
    // The value quotes the program path and adds an argument, so the scan has to take the quoted
    // part alone, C:\Users\ana\Gone\app.exe, to find it missing.
    registry.set(kRun, testing::reg_sz("KelpaTestDead", std::string("\"") + home() + "\\Gone\\app.exe\" --minimized"));
    registry.set(kRun, testing::reg_sz("KelpaTestLive", home() + "\\Apps\\live.exe"));
#ifndef _WIN32
    // The tasklist script prints one CSV process row, the same shape that InvokeClean's tasklist
    // uses.
    system_program("System32/tasklist.exe", "printf '\"kelpa-invoke\",\"1\",\"Console\",\"1\",\"1 K\"\\r\\n'\n");
    // The package list names only Some.Other_x1, so the Old.Store_x1 folder matches no installed
    // package and the test expects it as confirmed.
    system_program("System32/WindowsPowerShell/v1.0/powershell.exe", "printf 'Some.Other_x1\\r\\n'\n");
#endif
  }

  // The path on this host of the home that kelpa-invoke sees as home(); off Windows, drive C: is
  // mapped to root/c by KELPA_DRIVES in env().
  fs::path home_host() const {
#ifdef _WIN32
    return root.path() / "Users/ana";
#else
    return root.path() / "c/Users/ana";
#endif
  }
  // The same home in Windows form, as it appears in registry values and in the paths kelpa-invoke
  // reports.
  std::string home() const {
#ifdef _WIN32
    return root.str() + "\\Users\\ana";
#else
    return "C:\\Users\\ana";
#endif
  }
  std::string data_home() const { return root.str() + "/data"; }
  // Writes a shell script below root/c/Windows and gives the owner all permissions so that it can
  // be run.
  void system_program(const std::string& relative, const std::string& body) {
    auto p = root.path() / "c/Windows" / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "#!/bin/sh\n" << body;
    fs::permissions(p, fs::perms::owner_all);
  }
  // Where the Recycle Bin keeps a moved file: the freedesktop trash here, and under Wine too.
  std::optional<fs::path> in_recycle_bin(const std::string& name) const {
#ifdef _WIN32
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A missing or relative XDG_DATA_HOME leaves the bin's location unknown, and the test then
    // skips its backup check.
    if (!xdg || xdg[0] != '/') return std::nullopt;
    return fs::path(std::string("Z:") + xdg) / "Trash/files" / name;
#else
    return fs::path(data_home()) / "Trash/files" / name;
#endif
  }
  // Points the profile and temp variables at the fixture home; off Windows it also maps drive C:
  // and places the trash under data_home().
  testing::EnvChanges env() const {
    testing::EnvChanges env = {{"USERPROFILE", home()},
                               {"APPDATA", home() + "\\AppData\\Roaming"},
                               {"LOCALAPPDATA", home() + "\\AppData\\Local"},
                               {"TMP", home() + "\\AppData\\Local\\Temp"},
                               {"TEMP", home() + "\\AppData\\Local\\Temp"}};
#ifndef _WIN32
    env["KELPA_DRIVES"] = "C=" + root.str() + "/c";
    env["XDG_DATA_HOME"] = data_home();
#endif
    return env;
  }

  // root is declared before registry, and members are built in declaration order, so root.str() is
  // already valid when registry is initialised.
  testing::TempDir root;
  testing::HostRegistry registry{root.str() + "/data"};
};

// A full scan with no Keep List; the test reads its appLeftovers and startupItems groups.
Json scan_request() {
  return {{"id", 1},
          {"cmd", "start_scan"},
          {"args", {{"skipNodeModules", false}, {"scanSnapshots", false}, {"keepPaths", Json::array()}}}};
}

TEST_F(InvokeAppLeftovers, AScanFindsThemAndACleanRemovesADeadEntryAfterItsBackup) {
  auto lines = testing::invoke_all({scan_request()}, env());
  const Json& results = (*answer(lines, 1))["value"];

  std::vector<std::pair<std::string, std::string>> leftovers;
  // Flattens every group's subItems into (name, confidence) pairs so that the list can be compared
  // in order.
  for (const auto& item : results["appLeftovers"]["items"]) {
    for (const auto& row : item["subItems"]) leftovers.emplace_back(row["name"], row["confidence"]);
  }
  std::vector<std::pair<std::string, std::string>> expected = {{"QwzxOldEditor", "review"}};
#ifndef _WIN32
  // Wine has no package query, so its Store folders are never judged.
  expected.emplace_back("Old.Store_x1", "confirmed");
#endif
  EXPECT_EQ(leftovers, expected) << results["appLeftovers"].dump();
  // Only the dead entry is listed; KelpaTestLive, whose program exists, must not appear.
  ASSERT_EQ(results["startupItems"]["items"].size(), 1u) << results["startupItems"].dump();
  const Json& entry = results["startupItems"]["items"][0];
  EXPECT_EQ(entry["path"], "startup-reg://Run/KelpaTestDead");
  EXPECT_EQ(entry["subItems"][0]["name"], "Starts " + home() + "\\Gone\\app.exe (missing)");

  // The raw value is kept from before the clean because the expected backup text is built from its
  // bytes.
  auto dead = registry.get(kRun, "KelpaTestDead");
  ASSERT_TRUE(dead.has_value());
  lines = testing::invoke_all({{{"id", 1},
                                {"cmd", "clean_files"},
                                {"args",
                                 {{"paths", {"startup-reg://Run/KelpaTestDead"}},
                                  {"trashPaths", nullptr},
                                  {"ignoreSystemWriteFailures", false},
                                  {"keepPaths", Json::array()}}}}},
                              env());
  const Json& clean = (*answer(lines, 1))["value"];
  EXPECT_EQ(clean["errors"], Json::array()) << clean.dump();
  // Removing a registry value frees no disk space, so the reply reports 0 bytes.
  EXPECT_EQ(clean["reclaimedBytes"], 0);
  EXPECT_FALSE(registry.get(kRun, "KelpaTestDead").has_value());
  EXPECT_TRUE(registry.get(kRun, "KelpaTestLive").has_value());
  // The backup is written first and then moved to the Recycle Bin, so nothing may stay in Temp.
  EXPECT_FALSE(fs::exists(home_host() / "AppData/Local/Temp" / kBackup));
  auto backup = in_recycle_bin(kBackup);
  if (!backup) GTEST_SKIP() << "the Recycle Bin's folder is not known on this host";
  std::string hex;
  // Encodes each byte of the value as two lowercase hex digits joined by commas; for example, the
  // bytes 0x22 0x43 become "22,43".
  for (char c : dead->data) {
    static const char digits[] = "0123456789abcdef";
    hex += std::string(hex.empty() ? "" : ",") + digits[static_cast<unsigned char>(c) >> 4] +
           digits[static_cast<unsigned char>(c) & 15];
  }
  // The .reg text uses CRLF line endings and stores the value as hex(1) from its raw bytes, so it
  // restores byte for byte.
  EXPECT_EQ(read(*backup), "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\" + kRun +
                               "]\r\n\"KelpaTestDead\"=hex(1):" + hex + "\r\n");
}

}  // namespace
}  // namespace kelpa
