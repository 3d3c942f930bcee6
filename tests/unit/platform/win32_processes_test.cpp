// Child processes on Windows: a program named without a folder comes from PATH (never the current
// folder), and every argument reaches it intact through the command line.
#ifdef _WIN32
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/win32/win32_platform.h"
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
  fs::copy_file(beside_tests(L"kelpa-invoke.exe"), here / "kelpa-echo-args.exe");
  const fs::path previous = fs::current_path();
  fs::current_path(here);
  ScopedPath path(L"C:\\no-such-folder;relative;" + tools.wstring());

  Win32ProcessRunner runner;
  const std::vector<std::string> args = {"-C", "C:\\Users\\a b\\my repo", "C:\\trailing\\", "C:\\ends in\\",
                                         "say \"hi\"", "back\\\\\"slash", "", "tab\there", "\xc3\xa9t\xc3\xa9"};
  auto out = runner.run("kelpa-echo-args", args, 60'000);
  fs::current_path(previous);

  ASSERT_TRUE(out.has_value());
  std::string expected;
  for (const auto& a : args) expected += "[" + a + "]\n";
  EXPECT_EQ(out->out, expected);
  EXPECT_EQ(out->exit_code, 0);
  EXPECT_EQ(runner.run("kelpa-no-such-program", {}, 10'000), std::nullopt);
}

}  // namespace
}  // namespace kelpa::platform
#else
#include <gtest/gtest.h>
TEST(Win32ProcessRunner, OnlyOnWindows) { GTEST_SKIP() << "the Win32 process runner is built only for Windows"; }
#endif
