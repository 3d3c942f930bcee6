// One settings file in the application's local data folder. Saves go through one lock per file and
// a whole-file replace (temporary file, then rename), and a save of an older state than the one
// already written is dropped, so neither a crash nor two racing saves leave a truncated or stale
// file behind. Two Kelpa processes may share the folder: whoever reads the file to write it again
// holds its file lock (lock()) from the read to the end of the write, so no process writes over a
// change it has not read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/expected.h"
#include "base/json_fwd.h"
#include "platform/local_data.h"

namespace kelpa {

// What a settings command answers when its state's lock was left poisoned by a failed thread.
inline constexpr const char* kPoisonedLockText = "poisoned lock: another task failed inside";

class SettingsFile {
 public:
  // `max_bytes`: the longest file this one is read from; a longer one reads as unreadable.
  SettingsFile(std::string name, size_t max_bytes) : name_(std::move(name)), max_bytes_(max_bytes) {}
  SettingsFile(const SettingsFile&) = delete;
  SettingsFile& operator=(const SettingsFile&) = delete;

  // The file's path; creates the local data folder with its missing parents on every call.
  Expected<std::string> path(platform::LocalData& data) const;
  // The file's bytes; nullopt when the path or the read fails, the file is not a regular one, or
  // it is longer than its bound.
  std::optional<std::string> read(platform::LocalData& data) const;
  // The file's bytes as another process may have left them: nullopt when there is no file; the
  // error when the path or the read fails otherwise.
  Expected<std::optional<std::string>> read_current(platform::LocalData& data) const;
  // Reads a file that holds what the user chose and hands its bytes to `use`, which answers
  // whether it could take them. A file that is there but cannot be read, or whose bytes `use`
  // refuses, is renamed to its name with kUnreadableSuffix before anything could overwrite it,
  // replacing an older copy of that name, so restarts never pile copies up and the next save
  // writes a fresh file beside it. When it cannot be renamed, every save of this run is refused
  // instead: the user's file stays as it is.
  //   "{\"a\": 1, \"a\": 2}" => monitor_config.json.unreadable, no monitor_config.json
  void load(platform::LocalData& data, const std::function<bool(std::string_view)>& use);
  // The path of the copy load() kept; "" when the file was read or missing.
  std::string kept_copy() const;
  // Writes `bytes`, a copy of the state taken at `generation` (a counter that grows with every
  // change of the state). Answers "" or the error text.
  [[nodiscard]] std::string save(platform::LocalData& data, uint64_t generation, std::string_view bytes);
  // Takes the file lock every Kelpa process honours for this file (its name with kLockSuffix, beside
  // it), waiting while another thread or process holds it. Take it before any lock of the state the
  // file keeps, and never twice in one thread; hold it only from the read to the end of the write.
  Expected<std::unique_ptr<platform::FileLock>> lock(platform::LocalData& data) const;
  // save() with the file lock held: for a state written whole, read from nothing stored.
  [[nodiscard]] std::string save_locked(platform::LocalData& data, uint64_t generation, std::string_view bytes);

  static constexpr std::string_view kUnreadableSuffix = ".unreadable";
  static constexpr std::string_view kLockSuffix = ".lock";

 private:
  std::string name_;
  size_t max_bytes_;
  mutable std::mutex save_mutex_;
  uint64_t saved_generation_ = 0;
  std::string kept_copy_;
  std::string refusal_;  // why saves are refused; "" while they may write
};

// Parses a settings file's text strictly: one JSON value, nothing after it, valid UTF-8, no object
// with a key twice, and no deeper than kMaxJsonDepth. nullopt for anything else.
//   {"a": 1, "a": 2} => nullopt
std::optional<Json> parse_settings_json(std::string_view text);

// Two-space indentation, members in order, no line break after the closing brace or bracket.
//   ["D:\\"] => "[\n  \"D:\\\\\"\n]"
std::string settings_json_text(const Json& value);

}  // namespace kelpa
