// A home folder on drive C: inside a temp folder, seen through the real POSIX layer, with a real
// trash folder beside it, real child processes, and fault injection at the removal and Recycle Bin
// boundary.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "lib/app.h"
#include "platform/posix/freedesktop_trash.h"
#include "platform/posix/posix_platform.h"
#include "platform/posix/posix_remover.h"
#include "support/fakes.h"

namespace kelpa::testing {

// Removal that fails on chosen paths with a chosen error, or runs a hook first (so a test can make a
// file vanish between the cleaner's checks and the removal itself).
class FaultyRemover final : public platform::FileRemover {
 public:
  explicit FaultyRemover(platform::FileRemover& real) : real_(real) {}
  std::optional<platform::IoError> remove_entry(std::string_view path) override { return pass(path, false); }
  std::optional<platform::IoError> remove_tree(std::string_view path) override { return pass(path, true); }

  std::map<std::string, platform::IoError> faults;
  std::map<std::string, std::function<void()>> before;
  std::vector<std::string> calls;

 private:
  std::optional<platform::IoError> pass(std::string_view path, bool tree) {
    std::string key(path);
    calls.push_back(key);
    if (auto it = before.find(key); it != before.end()) it->second();
    if (auto it = faults.find(key); it != faults.end()) return it->second;
    return tree ? real_.remove_tree(path) : real_.remove_entry(path);
  }
  platform::FileRemover& real_;
};

class RefusableBin final : public platform::RecycleBin {
 public:
  explicit RefusableBin(platform::RecycleBin& real) : real_(real) {}
  std::optional<std::string> move_to(std::string_view path) override {
    if (refuse.count(std::string(path))) return std::string("the Recycle Bin refused");
    return real_.move_to(path);
  }
  platform::RecycleBinInfo query() override { return real_.query(); }
  uint32_t empty() override { return real_.empty(); }
  std::set<std::string> refuse;

 private:
  platform::RecycleBin& real_;
};

class CleanFixture {
 public:
  CleanFixture()
      : drives(platform::DriveTable::parse("C=" + (root.path() / "c").string() + ";D=" + (root.path() / "d").string())),
        fs(drives),
        real_remover(drives),
        real_trash(drives, (root.path() / "data/Trash").string()),
        remover(real_remover),
        bin(real_trash),
        processes(drives),
        platform{.env = env,
                 .fs = fs,
                 .clock = clock,
                 .remover = remover,
                 .recycle_bin = bin,
                 .processes = processes},
        app(platform, sink) {
    std::filesystem::create_directories(host("Users/ana"));
    std::filesystem::create_directories(root.path() / "d");
    env.set("USERPROFILE", "C:\\Users\\ana");
    app.prescan = std::make_unique<PrescanState>();
  }

  // A host path below drive C:.
  std::filesystem::path host(const std::string& relative) const { return root.path() / "c" / relative; }
  // Writes a file of `bytes` bytes below the home folder; answers its Windows path.
  std::string file(const std::string& relative, size_t bytes = 5000) {
    auto p = host("Users/ana/" + relative);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << std::string(bytes, 'x');
    return windows(relative);
  }
  std::string folder(const std::string& relative) {
    std::filesystem::create_directories(host("Users/ana/" + relative));
    return windows(relative);
  }
  static std::string windows(const std::string& relative) {
    std::string out = "C:\\Users\\ana\\" + relative;
    for (char& c : out) {
      if (c == '/') c = '\\';
    }
    return out;
  }
  bool exists(const std::string& relative) const {
    std::error_code ec;
    return std::filesystem::symlink_status(host("Users/ana/" + relative), ec).type() !=
           std::filesystem::file_type::not_found;
  }
  std::filesystem::path trash_files() const { return root.path() / "data/Trash/files"; }

  TempDir root;
  platform::DriveTable drives;
  MapEnvironment env;
  ManualClock clock;
  platform::PosixFileSystem fs;
  platform::PosixFileRemover real_remover;
  platform::FreedesktopTrash real_trash;
  FaultyRemover remover;
  RefusableBin bin;
  platform::PosixProcessRunner processes;
  platform::Platform platform;
  RecordingSink sink;
  App app;
};

}  // namespace kelpa::testing
