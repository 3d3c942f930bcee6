// Child processes on Windows: a program named without a folder comes from PATH (never the current
// folder), every argument reaches it intact through the command line, and a run that outlives its
// time-out ends with everything it started. The test program itself plays the child and the
// grandchild of the last, or the one that prints without end, chosen by a variable.
#ifdef _WIN32
#include <windows.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>

#include "platform/win32/wide.h"
#include "platform/win32/win32_removal.h"
#include "support/fakes.h"

namespace kelpa::platform {
namespace {

namespace fs = std::filesystem;

fs::path beside_tests(const wchar_t* name) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  return fs::path(self).parent_path() / name;
}

// Sets a variable for the test's life and puts the old value back.
class ScopedPath {
 public:
  explicit ScopedPath(const std::wstring& value) {
    wchar_t old[32767];
    DWORD n = GetEnvironmentVariableW(L"PATH", old, 32767);
    old_ = std::wstring(old, n);
    SetEnvironmentVariableW(L"PATH", value.c_str());
  }
  ~ScopedPath() { SetEnvironmentVariableW(L"PATH", old_.c_str()); }

 private:
  std::wstring old_;
};

TEST(Win32ProcessRunner, FindsTheProgramOnPathAndHandsEveryArgumentOverIntact) {
  kelpa::testing::TempDir dir;
  const fs::path tools = dir.path() / "tools with spaces & (parens)";
  fs::create_directories(tools);
  fs::copy_file(beside_tests(L"kelpa-echo-args.exe"), tools / "kelpa-echo-args.exe");
  // A program of the same name in the current folder is never the one started.
  const fs::path here = dir.path() / "here";
  fs::create_directories(here);
  fs::copy_file(beside_tests(L"kelpa-stand-in.exe"), here / "kelpa-echo-args.exe");
  const fs::path previous = fs::current_path();
  fs::current_path(here);
  ScopedPath path(L"C:\\no-such-folder;relative;" + tools.wstring());

  Win32ProcessRunner runner;
  const std::vector<std::string> args = {
      "-C",        "C:\\Users\\a b\\my repo", "C:\\trailing\\", "C:\\ends in\\", "say \"hi\"", "back\\\\\"slash", "",
      "tab\there", "\xc3\xa9t\xc3\xa9"};
  auto out = runner.run("kelpa-echo-args", args, 60'000);
  fs::current_path(previous);

  ASSERT_TRUE(out.ok());
  std::string expected;
  for (const auto& a : args) expected += "[" + a + "]\n";
  EXPECT_EQ(out->out, expected);
  EXPECT_EQ(out->exit_code, 0);
  EXPECT_FALSE(runner.run("kelpa-no-such-program", {}, 10'000).ok());
}

// A child's environment without the variables named by prefix, whatever their letter case, with
// the ones set added or replacing this program's own.
TEST(Win32ProcessRunner, ChangesOnlyTheChildsEnvironment) {
  SetEnvironmentVariableW(L"GIT_DIR", L"C:\\elsewhere");
  SetEnvironmentVariableW(L"git_lower", L"x");
  SetEnvironmentVariableW(L"KELPA_KEPT", L"mine");
  Win32ProcessRunner runner;
  auto out = runner.run_with_environment("cmd", {"/c", "set"}, 60'000,
                                         {{"GIT_"}, {{"Kelpa_Kept", "child's"}, {"GIT_X", "1"}}});
  SetEnvironmentVariableW(L"GIT_DIR", nullptr);
  SetEnvironmentVariableW(L"git_lower", nullptr);
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(out->out.find("GIT_DIR="), std::string::npos) << out->out;
  EXPECT_EQ(out->out.find("git_lower="), std::string::npos) << out->out;
  EXPECT_EQ(out->out.find("=mine"), std::string::npos) << out->out;
  EXPECT_NE(out->out.find("Kelpa_Kept=child's"), std::string::npos) << out->out;
  EXPECT_NE(out->out.find("GIT_X=1"), std::string::npos) << out->out;
  wchar_t kept[16];
  EXPECT_EQ(GetEnvironmentVariableW(L"KELPA_KEPT", kept, 16), 4u);
  SetEnvironmentVariableW(L"KELPA_KEPT", nullptr);
}

constexpr const char* kRole = "KELPA_TREE_ROLE";
constexpr const char* kPidFile = "KELPA_TREE_PID_FILE";
// Names an event the parent sets once its child runs.
constexpr const char* kStartedEvent = "KELPA_TREE_STARTED_EVENT";

std::wstring own_executable() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::wstring(path, n);
}

// Run only as the child or grandchild of the test below; it never returns there.
TEST(ProcessTree, DISABLED_Helper) {
  const char* role = std::getenv(kRole);
  if (!role) GTEST_SKIP();
  if (std::string(role) == "flood") {
    const std::string line(4096, 'k');
    for (;;) std::fwrite(line.data(), 1, line.size(), stdout);
  }
  if (std::string(role) == "parent") {
    SetEnvironmentVariableW(L"KELPA_TREE_ROLE", L"grandchild");
    std::wstring line = L"\"" + own_executable() +
                        L"\" --gtest_filter=ProcessTree.DISABLED_Helper "
                        L"--gtest_also_run_disabled_tests";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                               &startup, &process));
    std::ofstream(std::getenv(kPidFile)) << process.dwProcessId;
    if (const char* started = std::getenv(kStartedEvent)) {
      if (HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, widen(started).c_str())) SetEvent(event);
    }
  }
  Sleep(INFINITE);
}

// The grandchild a pid file names has ended, or ends within a bound that only keeps a fault from
// hanging the suite: terminating a job ends its processes at once.
void expect_ended(const fs::path& pid_file) {
  DWORD pid = 0;
  std::ifstream(pid_file) >> pid;
  ASSERT_NE(pid, 0u) << "the child never started its own child";
  HANDLE grandchild = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!grandchild) return;
  EXPECT_EQ(WaitForSingleObject(grandchild, 10'000), WAIT_OBJECT_0) << "the grandchild outlived its parent's run";
  CloseHandle(grandchild);
}

TEST(Win32ProcessRunner, ATimedOutChildTakesWhatItStartedWithIt) {
  kelpa::testing::TempDir dir;
  auto pid_file = dir.path() / "grandchild.pid";
  SetEnvironmentVariableW(L"KELPA_TREE_ROLE", L"parent");
  SetEnvironmentVariableW(L"KELPA_TREE_PID_FILE", pid_file.wstring().c_str());
  Win32ProcessRunner runner;
  auto out = runner.run(narrow(own_executable()),
                        {"--gtest_filter=ProcessTree.DISABLED_Helper", "--gtest_also_run_disabled_tests"}, 5000);
  SetEnvironmentVariableW(L"KELPA_TREE_ROLE", nullptr);
  SetEnvironmentVariableW(L"KELPA_TREE_PID_FILE", nullptr);
  EXPECT_FALSE(out);
  expect_ended(pid_file);
}

// A run for work that is called off ends, with everything its child started, once the stop is
// raised, long before its time-out.
TEST(Win32ProcessRunner, AStopEndsTheChildAndWhatItStarted) {
  kelpa::testing::TempDir dir;
  auto pid_file = dir.path() / "grandchild.pid";
  HANDLE started = CreateEventW(nullptr, TRUE, FALSE, L"Local\\kelpa-tree-started");
  ASSERT_NE(started, nullptr);
  SetEnvironmentVariableW(L"KELPA_TREE_ROLE", L"parent");
  SetEnvironmentVariableW(L"KELPA_TREE_PID_FILE", pid_file.wstring().c_str());
  SetEnvironmentVariableW(L"KELPA_TREE_STARTED_EVENT", L"Local\\kelpa-tree-started");
  Win32ProcessRunner runner;
  std::atomic<bool> stop{false};
  auto stoppable = runner.stopped_by(stop);
  auto run = std::async(std::launch::async, [&] {
    return stoppable->run(narrow(own_executable()),
                          {"--gtest_filter=ProcessTree.DISABLED_Helper", "--gtest_also_run_disabled_tests"}, 600'000);
  });
  EXPECT_EQ(WaitForSingleObject(started, 60'000), WAIT_OBJECT_0);
  stop.store(true);
  ASSERT_EQ(run.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the stop did not end the run";
  auto out = run.get();
  for (const wchar_t* name : {L"KELPA_TREE_ROLE", L"KELPA_TREE_PID_FILE", L"KELPA_TREE_STARTED_EVENT"}) {
    SetEnvironmentVariableW(name, nullptr);
  }
  CloseHandle(started);
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error().description, process_stopped_text());
  expect_ended(pid_file);
  EXPECT_FALSE(stoppable->run("cmd", {"/c", "exit"}, 60'000).ok()) << "a run started after the stop";
}

// A program that prints without end is ended once it passes the cap.
TEST(Win32ProcessRunner, EndsAProgramThatPrintsWithoutEnd) {
  SetEnvironmentVariableW(L"KELPA_TREE_ROLE", L"flood");
  Win32ProcessRunner runner;
  auto out = runner.run(narrow(own_executable()),
                        {"--gtest_filter=ProcessTree.DISABLED_Helper", "--gtest_also_run_disabled_tests"}, 120'000);
  SetEnvironmentVariableW(L"KELPA_TREE_ROLE", nullptr);
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error().description, "printed more than 33554432 bytes, so it was ended");
}

}  // namespace
}  // namespace kelpa::platform
#endif
