#include "platform/posix/archive_installer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace kelpa::platform {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kUnpackTimeoutMs = 120'000;

// The staging folder beside the program, removed with all it holds on every way out.
class Staging {
 public:
  explicit Staging(const fs::path& folder) {
    std::string pattern = (folder / ".kelpa-update-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~Staging() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

IoError system_failure(const std::string& what) { return io_failure(what + ": " + std::strerror(errno)); }

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

std::optional<IoError> ArchiveInstaller::install(std::string_view package) {
  fs::path program(program_);
  if (program_.empty() || !program.has_parent_path()) return io_failure("the program's own file is not known");
  Staging staging(program.parent_path());
  if (staging.path().empty()) return system_failure("nothing can be written beside the program");
  fs::path archive = staging.path() / "package.tar.gz";
  {
    std::ofstream out(archive, std::ios::binary);
    out.write(package.data(), static_cast<std::streamsize>(package.size()));
    if (!out.flush()) return io_failure("the package could not be written beside the program");
  }
  fs::path unpacked = staging.path() / "unpacked";
  std::error_code ec;
  if (!fs::create_directory(unpacked, ec)) return io_failure("the package could not be unpacked: " + ec.message());
  // The archive was verified, yet nothing in it may set owners or write outside the folder: GNU tar
  // refuses member names that climb out with "..".
  auto run = tar_.run("tar", {"-xzf", archive.string(), "-C", unpacked.string(), "--no-same-owner"}, kUnpackTimeoutMs);
  if (!run) return io_failure("the package could not be unpacked: " + run.error().description);
  if (run->exit_code != 0) return io_failure("the package could not be unpacked: " + first_line(run->err));
  fs::path fresh = unpacked / program.filename();
  struct stat st {};
  if (::lstat(fresh.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return io_failure("the package does not hold the program " + program.filename().string());
  }
  if (::chmod(fresh.c_str(), 0755) != 0) return system_failure("the new program could not be made runnable");
  // The one step that changes the installed program: one rename, whole or not at all.
  if (::rename(fresh.c_str(), program.c_str()) != 0) return system_failure("the new program could not be put in place");
  return std::nullopt;
}

}  // namespace kelpa::platform
