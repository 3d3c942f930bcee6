/*
 * Implements the recording sink and the in-memory file locks. RecordingSink stores each event as
 * JSON text under its mutex, then wakes any thread waiting in wait_for. MemoryLocalData::lock_file
 * blocks until the path is free and returns a MemoryFileLock; destroying that lock frees the path
 * and wakes the next waiter. Shared state is read and changed only under the owning object's
 * mutex.
 */
#include "support/fakes.h"

#include <nlohmann/json.hpp>

#include "scan/records.h"

namespace kelpa::testing {

void RecordingSink::emit(std::string_view event, const Json& payload) {
  {
    std::lock_guard lock(mutex);
    events.emplace_back(std::string(event), to_json_text(payload));
  }
  // Notifying after the lock is released lets a woken waiter take the mutex at once.
  changed.notify_all();
}

Json RecordingSink::wait_for(std::string_view event) {
  std::unique_lock lock(mutex);
  for (;;) {
    for (auto& [name, payload] : events) {
      if (name == event) return Json::parse(payload);
    }
    // After each wake the events are searched again from the start, so wait_for always returns the
    // earliest match.
    changed.wait(lock);
  }
}

namespace {

class MemoryFileLock final : public platform::FileLock {
 public:
  MemoryFileLock(const MemoryLocalData& data, std::string path) : data_(data), path_(std::move(path)) {}
  // Freeing the path and notifying lets a lock_file blocked on the same path in another thread go
  // ahead.
  ~MemoryFileLock() override {
    {
      std::lock_guard lock(data_.mutex);
      data_.locked.erase(path_);
    }
    data_.lock_released.notify_all();
  }
  MemoryFileLock(const MemoryFileLock&) = delete;
  MemoryFileLock& operator=(const MemoryFileLock&) = delete;

 private:
  const MemoryLocalData& data_;
  std::string path_;
};

}  // namespace

Expected<std::unique_ptr<platform::FileLock>, platform::IoError> MemoryLocalData::lock_file(
    const std::string& path) const {
  std::unique_lock lock(mutex);
  // The predicate is checked again after every wake, so the path is taken only when no other
  // holder has it.
  lock_released.wait(lock, [&] { return !locked.count(path); });
  locked.insert(path);
  return std::unique_ptr<platform::FileLock>(std::make_unique<MemoryFileLock>(*this, path));
}

Json MemoryLocalData::settings(const std::string& name) const {
  std::lock_guard lock(mutex);
  // For example, settings("x") reads the file "/memory/com.kelpa.app/x".
  auto it = files.find("/memory/com.kelpa.app/" + name);
  return it == files.end() ? Json() : Json::parse(it->second);
}

std::vector<Json> RecordingSink::payloads(std::string_view event) {
  std::lock_guard lock(mutex);
  std::vector<Json> out;
  for (auto& [name, payload] : events) {
    if (name == event) out.push_back(Json::parse(payload));
  }
  return out;
}

}  // namespace kelpa::testing
