// Child processes: arguments reach the program as given, both pipes are drained, a missing program
// or a run that never ends answers nothing.
#ifndef _WIN32
#include "platform/posix/posix_processes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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

TEST(PosixProcessRunner, DrainsBothPipesOfAChattyChild) {
  kelpa::testing::TempDir dir;
  // Far more than a pipe holds, on both streams at once.
  auto chatty = script(dir, "chatty", "head -c 1000000 /dev/zero | tr '\\0' e >&2 &\nhead -c 1000000 /dev/zero | tr '\\0' o\nwait\n");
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

}  // namespace
}  // namespace kelpa::platform
#endif
