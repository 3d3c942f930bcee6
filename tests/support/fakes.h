// Test doubles at the platform boundary only: an environment from a table, a clock the test moves,
// an event sink that records what it is given, and a temporary folder that cleans up after itself.
#pragma once

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/event_sink.h"
#include "platform/platform.h"

namespace kelpa::testing {

class MapEnvironment final : public platform::Environment {
 public:
  MapEnvironment() = default;
  MapEnvironment(std::initializer_list<std::pair<const std::string, std::string>> values) : values_(values) {}
  std::optional<std::string> var(std::string_view name) const override {
    auto it = values_.find(std::string(name));
    if (it == values_.end()) return std::nullopt;
    return it->second;
  }
  void set(const std::string& name, const std::string& value) { values_[name] = value; }
  void unset(const std::string& name) { values_.erase(name); }

 private:
  std::map<std::string, std::string> values_;
};

// A machine with no files and no drives.
class NoFiles final : public platform::FileSystem {
 public:
  std::optional<platform::IoError> list_dir(std::string_view, const std::function<void(const platform::DirEntry&)>&) const override { return platform::not_available(); }
  Expected<platform::FileMeta, platform::IoError> metadata(std::string_view, bool) const override { return platform::not_available(); }
  Expected<uint64_t, platform::IoError> compressed_size(std::string_view) const override { return platform::not_available(); }
  Expected<std::string, platform::IoError> read_link(std::string_view) const override { return platform::not_available(); }
  platform::DriveType drive_type(std::string_view) const override { return platform::DriveType::NoRootDir; }
};

// The real file system with the calls a test overrides changed: every other call goes through.
class ForwardingFileSystem : public platform::FileSystem {
 public:
  explicit ForwardingFileSystem(const platform::FileSystem& real) : real_(real) {}
  std::optional<platform::IoError> list_dir(std::string_view p,
                                            const std::function<void(const platform::DirEntry&)>& v) const override {
    return real_.list_dir(p, v);
  }
  Expected<platform::FileMeta, platform::IoError> metadata(std::string_view p, bool follow) const override {
    return real_.metadata(p, follow);
  }
  Expected<uint64_t, platform::IoError> compressed_size(std::string_view p) const override {
    return real_.compressed_size(p);
  }
  Expected<std::string, platform::IoError> read_link(std::string_view p) const override { return real_.read_link(p); }
  Expected<std::string, platform::IoError> read_file(std::string_view p) const override { return real_.read_file(p); }
  Expected<bool, platform::IoError> path_exists(std::string_view p) const override { return real_.path_exists(p); }
  platform::DriveType drive_type(std::string_view root) const override { return real_.drive_type(root); }

 protected:
  const platform::FileSystem& real_;
};

class ManualClock final : public platform::Clock {
 public:
  uint64_t wall_seconds() const override { return wall; }
  uint64_t monotonic_ns() const override { return mono; }
  uint64_t wall = 1'700'000'000;
  uint64_t mono = 1'000'000'000;
};

class RecordingSink final : public EventSink {
 public:
  void emit(std::string_view event, const Json& payload) override {
    std::lock_guard lock(mutex);
    events.emplace_back(std::string(event), payload);
  }
  std::vector<Json> payloads(std::string_view event) {
    std::lock_guard lock(mutex);
    std::vector<Json> out;
    for (auto& [name, payload] : events) {
      if (name == event) out.push_back(payload);
    }
    return out;
  }
  std::mutex mutex;
  std::vector<std::pair<std::string, Json>> events;
};

class TempDir {
 public:
  TempDir() {
    std::random_device random;
    do {
      path_ = std::filesystem::temp_directory_path() / ("kelpa-test-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(path_));
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  // UTF-8 on both hosts (on Windows, string() would use the ANSI code page).
  std::string str() const {
    auto text = path_.u8string();
    return std::string(text.begin(), text.end());
  }

 private:
  std::filesystem::path path_;
};

}  // namespace kelpa::testing
