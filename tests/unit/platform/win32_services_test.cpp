/*
 * Runs the Windows services against the real system. Volume queries run on the system drive. The
 * local data folder must replace files whole and let a rename overwrite a kept copy. The login
 * item goes into the current user's Run key. Program lookup must ignore a where.exe planted in the
 * working folder. Folder, path and value names get a random suffix so they are unlikely to meet an
 * existing one. On other platforms a single skipped test takes the place of all of these.
 */
#ifdef _WIN32
#include "platform/win32/win32_services.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "platform/win32/wide.h"
#include "platform/win32/win32_removal.h"
#include "support/fakes.h"

namespace kelpa::platform {
namespace {

// The suffix is the decimal text of one std::random_device draw, e.g. "kelpa-test-" followed by up
// to ten digits.
std::string unique_name(std::string_view stem) { return std::string(stem) + std::to_string(std::random_device()()); }

std::string system_root() {
  wchar_t drive[8] = {};
  // When the value fits, the returned length excludes the terminator. When it does not fit, the
  // return is the size needed (8 or more), so only 1 to 7 counts as a usable drive.
  DWORD length = GetEnvironmentVariableW(L"SystemDrive", drive, 8);
  // "C:" becomes "C:\", a root that the volume calls accept.
  return (length > 0 && length < 8 ? narrow(drive) : std::string("C:")) + "\\";
}

TEST(Win32Volumes, AnswersForTheSystemDriveAndNothingForAMissingFolder) {
  Win32Volumes volumes;
  auto space = volumes.disk_space(system_root());
  ASSERT_TRUE(space);
  EXPECT_GT(space->total, 0u);
  EXPECT_LE(space->available, space->total);
  EXPECT_LE(space->total_free, space->total);
  EXPECT_TRUE(volumes.volume_label(system_root()));
  // A folder under the root that does not exist must give no answer at all, not the figures of the
  // drive it would sit on.
  EXPECT_FALSE(volumes.disk_space(system_root() + unique_name("kelpa-missing-") + "\\"));
}

TEST(Win32LocalData, CreatesTheFolderAndReplacesFilesWhole) {
  Win32LocalData data;
  std::string top = unique_name("kelpa-test-");
  // One call must create all three nested levels below the data root. The repeat call at 250 must
  // return the same path, not fail on folders that already exist.
  auto folder = data.folder(top + "\\nested\\app");
  ASSERT_TRUE(folder) << folder.error().description;
  DWORD attributes = GetFileAttributesW(widen(*folder).c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(data.folder(top + "\\nested\\app"), *folder);

  std::string file = *folder + "\\settings.json";
  // Before any write, the read fails, and its kind must be NotFound rather than a generic error.
  ASSERT_FALSE(data.read_file(file, 64));
  EXPECT_EQ(data.read_file(file, 64).error().kind, IoErrorKind::NotFound);
  // The length 12 is given so the embedded NUL and "tail" stay in the string. The read-back must
  // match byte for byte, so nothing on the path may stop at a NUL.
  EXPECT_EQ(data.replace_file(file, std::string("{\"a\":1}\0tail", 12)), std::nullopt);
  EXPECT_EQ(data.read_file(file, 64), std::string("{\"a\":1}\0tail", 12));
  EXPECT_EQ(data.replace_file(file, "{}"), std::nullopt);
  EXPECT_EQ(data.read_file(file, 64), "{}");
  size_t entries = 0;
  // Counts the entries left in the folder. Only settings.json may remain, so whatever replace_file
  // writes first must not stay beside it.
  for (const auto& entry : std::filesystem::directory_iterator(widen(*folder))) entries += entry.exists();
  EXPECT_EQ(entries, 1u) << "no temporary file is left beside the target";

  // A kept copy replaces the older one of its name.
  std::string kept = file + ".unreadable";
  // Puts an older file at the kept name, so the rename below has something to overwrite.
  ASSERT_EQ(data.replace_file(kept, "older"), std::nullopt);
  EXPECT_EQ(data.rename_file(file, kept), std::nullopt);
  EXPECT_EQ(data.read_file(kept, 64), "{}");
  EXPECT_EQ(data.read_file(file, 64).error().kind, IoErrorKind::NotFound);
  // The source is gone after the first rename, so a second rename must report an error.
  EXPECT_NE(data.rename_file(file, kept), std::nullopt);
  // Recreates the file so the following checks start from a folder that has it again.
  ASSERT_EQ(data.replace_file(file, "{}"), std::nullopt);

  // A missing parent folder is not created by replace_file; the call returns an error instead.
  EXPECT_NE(data.replace_file(*folder + "\\missing\\settings.json", "{}"), std::nullopt);
  EXPECT_FALSE(data.read_file(*folder, 64));

  // The error_code overload keeps a failed removal from throwing out of the test.
  std::error_code ec;
  // The folder is top\nested\app, so two parent_path steps reach top and remove the whole tree.
  std::filesystem::remove_all(std::filesystem::path(widen(*folder)).parent_path().parent_path(), ec);
}

TEST(Win32LoginItem, EnableAndDisableRoundTripThroughTheRunKey) {
  std::string name = unique_name("KelpaTest");
  Win32LoginItem item(name, "C:\\Program Files\\Kelpa\\kelpa.exe");
  // The random name means no value of that name exists yet, so the item starts off.
  ASSERT_EQ(item.is_enabled(), false);
  ASSERT_EQ(item.enable(), std::nullopt);
  EXPECT_EQ(item.is_enabled(), true);

  wchar_t value[512] = {};
  // RegGetValueW takes the size in bytes, here 512 wide characters, which is 1024 bytes.
  DWORD size = sizeof value;
  ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", widen(name).c_str(),
                         RRF_RT_REG_SZ, nullptr, value, &size),
            ERROR_SUCCESS);
  // The executable path holds a space, so it must be quoted, then followed by --hidden.
  EXPECT_EQ(narrow(value), "\"C:\\Program Files\\Kelpa\\kelpa.exe\" --hidden");

  EXPECT_EQ(item.disable(), std::nullopt);
  EXPECT_EQ(item.is_enabled(), false);
  // Disabling an item whose value is already gone still succeeds.
  EXPECT_EQ(item.disable(), std::nullopt) << "already off is not a failure";
}

TEST(Win32LoginItem, StartsThisExecutable) {
  std::string exe = Win32LoginItem::own_executable();
  // Masking with the directory bit must give 0, so the path names a file, not a folder.
  EXPECT_EQ(GetFileAttributesW(widen(exe).c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u) << exe;
  EXPECT_TRUE(exe.ends_with(".exe")) << exe;
}

// where.exe itself is started from System32 by its full path: a where.exe planted in the working
// folder, which a search for the bare name would find first, never answers.
TEST(Win32ProcessRunner, LooksProgramsUpThroughWhereFromSystem32) {
  kelpa::testing::TempDir dir;
  wchar_t own[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, own, MAX_PATH);
  auto stand_in = std::filesystem::path(std::wstring(own, n)).parent_path() / "kelpa-stand-in.exe";
  std::filesystem::copy_file(stand_in, dir.path() / "where.exe");
  const std::string planted = narrow((dir.path() / "rustup.exe").wstring());
  // The assertion at 323 shows that the planted copy prints this path followed by CRLF.
  SetEnvironmentVariableW(L"KELPA_STAND_IN_OUT", widen(planted).c_str());
  auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());

  Win32ProcessRunner runner;
  // Starting the plant by its full path proves that it would answer. Without this, the negative
  // check at 324 could pass only because the plant printed nothing.
  auto planted_answer = runner.run(narrow((dir.path() / "where.exe").wstring()), {"rustup"}, 30'000);
  auto found = runner.find_program("rustup", 30'000);

  std::filesystem::current_path(previous);
  SetEnvironmentVariableW(L"KELPA_STAND_IN_OUT", nullptr);
  ASSERT_TRUE(planted_answer && planted_answer->out == planted + "\r\n") << "the plant itself would answer";
  // A lookup that fails or finds nothing passes. Only an answer equal to the planted path fails.
  EXPECT_FALSE(found && *found && **found == planted) << "the planted where.exe answered";
}

}  // namespace
}  // namespace kelpa::platform
#else
#include <gtest/gtest.h>

// Keeps a test of this name in non-Windows builds, reported as skipped.
TEST(Win32Services, OnlyOnWindows) { GTEST_SKIP() << "the Win32 services are built only for Windows"; }
#endif
