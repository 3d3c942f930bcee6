// Child processes on Windows: a run that outlives its time-out ends with everything it started.
// The test program itself plays the child and the grandchild, chosen by a variable.
#ifdef _WIN32
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <fstream>

#include "platform/win32/wide.h"
#include "platform/win32/win32_removal.h"
#include "support/fakes.h"

namespace kelpa::platform {
namespace {

constexpr const char* kRole = "KELPA_TREE_ROLE";
constexpr const char* kPidFile = "KELPA_TREE_PID_FILE";

std::wstring own_executable() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::wstring(path, n);
}

// Run only as the child or grandchild of the test below; it never returns there.
TEST(ProcessTree, DISABLED_Helper) {
  const char* role = std::getenv(kRole);
  if (!role) GTEST_SKIP();
  if (std::string(role) == "parent") {
    SetEnvironmentVariableW(L"KELPA_TREE_ROLE", L"grandchild");
    std::wstring line = L"\"" + own_executable() + L"\" --gtest_filter=ProcessTree.DISABLED_Helper "
                        L"--gtest_also_run_disabled_tests";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                               &startup, &process));
    std::ofstream(std::getenv(kPidFile)) << process.dwProcessId;
  }
  Sleep(INFINITE);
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

  DWORD pid = 0;
  std::ifstream(pid_file) >> pid;
  ASSERT_NE(pid, 0u) << "the child never started its own child";
  HANDLE grandchild = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (grandchild) {
    // Terminating a job ends its processes at once; the bound only keeps a fault from hanging the suite.
    EXPECT_EQ(WaitForSingleObject(grandchild, 10'000), WAIT_OBJECT_0) << "the grandchild outlived the time-out";
    CloseHandle(grandchild);
  }
}

}  // namespace
}  // namespace kelpa::platform
#endif
