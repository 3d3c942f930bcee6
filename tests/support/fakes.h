// Test doubles at the platform boundary only: an environment from a table, a clock the test moves,
// an event sink that records what it is given, settings files kept in memory, notifications that
// are recorded, and a temporary folder that cleans up after itself.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/event_sink.h"
#include "platform/clock.h"
#include "platform/desktop_services.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/local_data.h"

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

// A machine with no files and no drives; a fake of drives alone overrides drive_type.
class NoFiles : public platform::FileSystem {
 public:
  std::optional<platform::IoError> list_dir(std::string_view,
                                            const std::function<void(const platform::DirEntry&)>&) const override {
    return platform::not_available();
  }
  Expected<platform::FileMeta, platform::IoError> metadata(std::string_view, bool) const override {
    return platform::not_available();
  }
  Expected<uint64_t, platform::IoError> compressed_size(std::string_view) const override {
    return platform::not_available();
  }
  Expected<std::string, platform::IoError> read_link(std::string_view) const override {
    return platform::not_available();
  }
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
  Expected<std::unique_ptr<platform::ReadableFile>, platform::IoError> open_read(std::string_view p) const override {
    return real_.open_read(p);
  }
  Expected<bool, platform::IoError> path_exists(std::string_view p) const override { return real_.path_exists(p); }
  Expected<std::string, platform::IoError> real_location(std::string_view p) const override {
    return real_.real_location(p);
  }
  bool case_sensitive() const override { return real_.case_sensitive(); }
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

// A clock that moves only as the code under test uses it: every read of the monotonic clock stands
// for `step_ns` of work, and a sleep moves it on by the time slept (recorded in `slept_ms`).
class SteppingClock final : public platform::Clock {
 public:
  uint64_t wall_seconds() const override { return wall; }
  uint64_t monotonic_ns() const override { return mono += step_ns; }
  void sleep_ms(uint64_t ms) const override {
    slept_ms += ms;
    mono += ms * 1'000'000;
  }
  uint64_t wall = 1'700'000'000;
  uint64_t step_ns = 0;
  mutable std::atomic<uint64_t> mono{1'000'000'000};
  mutable std::atomic<uint64_t> slept_ms{0};
};

// The local data folder as a map from file name to bytes; writes and renames fail while
// `refuse_writes` is set.
class MemoryLocalData final : public platform::LocalData {
 public:
  Expected<std::string, platform::IoError> folder(std::string_view identifier) const override {
    return "/memory/" + std::string(identifier);
  }
  Expected<std::string, platform::IoError> read_file(const std::string& path, size_t max_bytes) const override {
    std::lock_guard lock(mutex);
    auto it = files.find(path);
    if (it == files.end()) return platform::IoError{std::nullopt, platform::IoErrorKind::NotFound, "not found"};
    if (it->second.size() > max_bytes) return platform::io_failure("the file is larger than the bound");
    return it->second;
  }
  std::optional<platform::IoError> replace_file(const std::string& path, std::string_view bytes) const override {
    std::lock_guard lock(mutex);
    if (refuse_writes) return platform::io_failure("Access is denied. (os error 5)");
    files[path] = std::string(bytes);
    ++writes;
    return std::nullopt;
  }
  std::optional<platform::IoError> rename_file(const std::string& from, const std::string& to) const override {
    std::lock_guard lock(mutex);
    if (refuse_writes) return platform::io_failure("Access is denied. (os error 5)");
    auto it = files.find(from);
    if (it == files.end()) return platform::IoError{std::nullopt, platform::IoErrorKind::NotFound, "not found"};
    files[to] = std::move(it->second);
    files.erase(from);
    return std::nullopt;
  }
  // One lock per path, as the host's file locks: held by one holder at a time, in any thread.
  Expected<std::unique_ptr<platform::FileLock>, platform::IoError> lock_file(const std::string& path) const override;
  // The one settings file of that name, parsed; null when it was never written.
  Json settings(const std::string& name) const;

  mutable std::mutex mutex;
  mutable std::condition_variable lock_released;
  mutable std::set<std::string> locked;
  mutable std::map<std::string, std::string> files;
  mutable int writes = 0;
  bool refuse_writes = false;
};

class RecordingNotifier final : public platform::Notifier {
 public:
  std::optional<platform::IoError> show(std::string_view title, std::string_view body) override {
    std::lock_guard lock(mutex);
    shown.emplace_back(std::string(title), std::string(body));
    if (refuse) return platform::io_failure("no notification service");
    return std::nullopt;
  }
  size_t count() {
    std::lock_guard lock(mutex);
    return shown.size();
  }
  std::mutex mutex;
  std::vector<std::pair<std::string, std::string>> shown;
  bool refuse = false;
};

// Keeps each event's payload as its JSON text, so a test that only counts events does without
// the JSON library; payloads() gives the values back.
class RecordingSink final : public EventSink {
 public:
  void emit(std::string_view event, const Json& payload) override;
  std::vector<Json> payloads(std::string_view event);
  // Blocks until `event` has been emitted (by another thread); its first payload.
  Json wait_for(std::string_view event);
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<std::string, std::string>> events;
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
