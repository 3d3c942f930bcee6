// A home folder on drive C: inside a temp folder, seen through the real POSIX layer, with a real
// trash folder beside it, real child processes, and fault injection at the removal boundary.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "platform/posix/freedesktop_trash.h"
#include "platform/posix/posix_platform.h"
#include "platform/posix/posix_remover.h"
#include "support/fakes.h"

namespace kelpa::testing {

// Holding through the real remover, with faults injected where the removal meets the system: a
// chosen error on chosen paths or on reading their own metadata, a hook run first (so a test can
// make a file vanish between the cleaner's checks and the removal itself), or a refused move to the
// Recycle Bin. Paths are the texts the cleaner holds.
class FaultyRemover final : public platform::FileRemover {
 public:
  explicit FaultyRemover(platform::FileRemover& real) : real_(real) {}
  Expected<std::unique_ptr<platform::HeldEntry>, platform::IoError> hold(std::string_view path) override {
    auto held = real_.hold(path);
    if (!held) return held;
    return std::unique_ptr<platform::HeldEntry>(std::make_unique<Entry>(*this, std::string(path), std::move(*held)));
  }

  std::map<std::string, platform::IoError> faults;
  std::map<std::string, uint64_t> freed_before_fault;        // what a faulted removal took before it failed
  std::map<std::string, platform::IoError> metadata_faults;  // the held entry's own metadata
  std::map<std::string, std::function<void()>> before;
  std::set<std::string> refuse;
  std::vector<std::string> calls;  // every removal and move asked for

 private:
  class Entry final : public platform::HeldEntry {
   public:
    Entry(FaultyRemover& owner, std::string path, std::unique_ptr<platform::HeldEntry> real)
        : owner_(owner), path_(std::move(path)), real_(std::move(real)) {}
    const std::string& real_path() const override { return real_->real_path(); }
    Expected<platform::FileMeta, platform::IoError> metadata() const override {
      if (auto it = owner_.metadata_faults.find(path_); it != owner_.metadata_faults.end()) return it->second;
      return real_->metadata();
    }
    platform::Removal remove(bool as_folder, platform::RemovalWatch* watch,
                             const platform::KeepChanged& keep) override {
      if (auto fault = owner_.pass(path_)) return {owner_.freed_before_fault[path_], fault};
      return real_->remove(as_folder, watch, keep);
    }
    std::optional<platform::IoError> move_to_recycle_bin(uint64_t bytes) override {
      owner_.pass(path_);
      if (owner_.refuse.count(path_)) return platform::io_failure("the Recycle Bin refused");
      return real_->move_to_recycle_bin(bytes);
    }
    std::optional<uint64_t> moved_size() const override { return real_->moved_size(); }

   private:
    FaultyRemover& owner_;
    std::string path_;
    std::unique_ptr<platform::HeldEntry> real_;
  };

  std::optional<platform::IoError> pass(const std::string& path) {
    calls.push_back(path);
    if (auto it = before.find(path); it != before.end()) it->second();
    if (auto it = faults.find(path); it != faults.end()) return it->second;
    return std::nullopt;
  }
  platform::FileRemover& real_;
};

class CleanFixture {
 public:
  CleanFixture()
      : drives(platform::DriveTable::parse("C=" + (root.path() / "c").string() + ";D=" + (root.path() / "d").string())),
        fs(drives),
        local_data((root.path() / "local").string()),
        real_trash(drives, (root.path() / "data/Trash").string()),
        real_remover(drives, real_trash),
        remover(real_remover),
        processes(drives),
        platform{.env = env,
                 .fs = fs,
                 .clock = clock,
                 .local_data = local_data,
                 .remover = remover,
                 .recycle_bin = real_trash,
                 .processes = processes} {
    std::filesystem::create_directories(host("Users/ana"));
    std::filesystem::create_directories(root.path() / "d");
    env.set("USERPROFILE", "C:\\Users\\ana");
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
  // The same machine with its file system seen through a test's wrapper.
  platform::Platform through(platform::FileSystem& wrapper) {
    return {.env = env,
            .fs = wrapper,
            .clock = clock,
            .local_data = local_data,
            .remover = remover,
            .recycle_bin = real_trash};
  }

  TempDir root;
  platform::DriveTable drives;
  MapEnvironment env;
  ManualClock clock;
  platform::PosixFileSystem fs;
  platform::PosixLocalData local_data;
  platform::FreedesktopTrash real_trash;
  platform::PosixFileRemover real_remover;
  FaultyRemover remover;
  platform::PosixProcessRunner processes;
  platform::Platform platform;
  RecordingSink sink;
};

}  // namespace kelpa::testing
