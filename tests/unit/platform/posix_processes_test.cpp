// Child processes: arguments reach the program as given, both pipes are drained, a missing program
// or a run that never ends or prints without end answers nothing.
#ifndef _WIN32
#include "platform/posix/posix_processes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/fakes.h"

namespace kelpa::platform {
namespace {

namespace fs = std::filesystem;

fs::path script(const kelpa::testing::TempDir& dir, const std::string& name, const std::string& body) {
  auto p = dir.path() / name;
  std::ofstream(p) << "#!/bin/sh\n" << body;
  fs::permissions(p, fs::perms::owner_all);
  return p;
}

TEST(PosixProcessRunner, PassesEachArgumentAsItIsWithNoShell) {
  kelpa::testing::TempDir dir;
  auto echo = script(dir, "args", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\nexit 3\n");
  PosixProcessRunner runner;
  auto out = runner.run(echo.string(), {"/fo", "a b", "x; rm -rf /", "$HOME", ""}, 10'000);
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(out->out, "[/fo]\n[a b]\n[x; rm -rf /]\n[$HOME]\n[]\n");
  EXPECT_EQ(out->exit_code, 3);
}

// A child's environment without the variables named by prefix, with the ones set added or
// replacing this program's own.
TEST(PosixProcessRunner, ChangesOnlyTheChildsEnvironment) {
  ::setenv("GIT_DIR", "/elsewhere", 1);
  ::setenv("KELPA_KEPT", "mine", 1);
  PosixProcessRunner runner;
  auto out = runner.run_with_environment("env", {}, 10'000, {{"GIT_"}, {{"KELPA_KEPT", "child's"}, {"GIT_X", "1"}}});
  ::unsetenv("GIT_DIR");
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(out->out.find("GIT_DIR="), std::string::npos) << out->out;
  EXPECT_EQ(out->out.find("KELPA_KEPT=mine"), std::string::npos) << out->out;
  EXPECT_NE(out->out.find("\nKELPA_KEPT=child's\n"), std::string::npos) << out->out;
  EXPECT_NE(out->out.find("\nGIT_X=1\n"), std::string::npos) << out->out;
  EXPECT_NE(out->out.find("PATH="), std::string::npos) << out->out;
  EXPECT_STREQ(std::getenv("KELPA_KEPT"), "mine");
  ::unsetenv("KELPA_KEPT");
}

// A program of Windows itself is named by its Windows path: it runs from where the drive table puts
// that path, and never from the search path.
TEST(PosixProcessRunner, RunsAWindowsPathFromItsDriveOnly) {
  kelpa::testing::TempDir dir;
  fs::create_directories(dir.path() / "c/Windows/System32");
  script(dir, "c/Windows/System32/tool.exe", "echo from-drive-c\n");
  script(dir, "tool.exe", "echo from-path\n");
  DriveTable drives = DriveTable::parse("C=" + (dir.path() / "c").string());
  PosixProcessRunner runner(drives);
  auto out = runner.run("C:\\Windows\\System32\\tool.exe", {}, 10'000);
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(out->out, "from-drive-c\n");
  EXPECT_FALSE(runner.run("D:\\tool.exe", {}, 10'000).ok());
  fs::remove(dir.path() / "c/Windows/System32/tool.exe");
  EXPECT_FALSE(runner.run("C:\\Windows\\System32\\tool.exe", {}, 10'000).ok());
}

TEST(PosixProcessRunner, DrainsBothPipesOfAChattyChild) {
  kelpa::testing::TempDir dir;
  // Far more than a pipe holds, on both streams at once.
  auto chatty = script(dir, "chatty",
                       "head -c 1000000 /dev/zero | tr '\\0' e >&2 &\nhead -c 1000000 /dev/zero | tr '\\0' o\nwait\n");
  PosixProcessRunner runner;
  auto out = runner.run(chatty.string(), {}, 30'000);
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(out->out.size(), 1'000'000u);
  EXPECT_EQ(out->err.size(), 1'000'000u);
}

TEST(PosixProcessRunner, FailsWhenTheProgramCannotRunOrNeverEnds) {
  kelpa::testing::TempDir dir;
  auto stuck = script(dir, "stuck", "exec sleep 600\n");
  PosixProcessRunner runner;
  EXPECT_FALSE(runner.run("kelpa-no-such-program", {}, 10'000));
  EXPECT_FALSE(runner.run(stuck.string(), {}, 50));
}

// A program that prints without end is ended once it passes the cap, and one that closes its pipes
// but runs on is waited for no longer than its run may last.
TEST(PosixProcessRunner, EndsAFloodAndAChildThatOutlivesItsPipes) {
  kelpa::testing::TempDir dir;
  auto flood = script(dir, "flood", "exec yes kelpa\n");
  auto silent = script(dir, "silent", "exec >&- 2>&-\nexec sleep 600\n");
  PosixProcessRunner runner;
  auto flooded = runner.run(flood.string(), {}, 120'000);
  ASSERT_FALSE(flooded.ok());
  EXPECT_EQ(flooded.error().description, "printed more than 33554432 bytes, so it was ended");
  auto started = std::chrono::steady_clock::now();
  auto waited = runner.run(silent.string(), {}, 500);
  ASSERT_FALSE(waited.ok());
  EXPECT_EQ(waited.error().description, "did not end within 500 ms");
  // The bound only keeps a wait without a deadline from hanging the suite.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
}

// Dead, or a zombie that its new parent has yet to reap.
bool has_ended(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  size_t close = text.rfind(')');
  return text.empty() || (close != std::string::npos && text.substr(close + 2, 1) == "Z");
}

TEST(PosixProcessRunner, ATimedOutChildTakesWhatItStartedWithIt) {
  kelpa::testing::TempDir dir;
  auto pid_file = dir.path() / "grandchild.pid";
  auto stuck = script(dir, "stuck", "sleep 600 &\necho $! > '" + pid_file.string() + "'\nwait\n");
  PosixProcessRunner runner;
  EXPECT_FALSE(runner.run(stuck.string(), {}, 3000));

  std::ifstream in(pid_file);
  std::string pid;
  in >> pid;
  ASSERT_FALSE(pid.empty());
  // SIGKILL ends a sleeping process at once; the bound only keeps a fault from hanging the suite.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!has_ended(pid) && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_TRUE(has_ended(pid)) << "the grandchild " << pid << " outlived the time-out";
}

}  // namespace
}  // namespace kelpa::platform
#endif
