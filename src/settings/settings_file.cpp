/*
 * Reads and writes one settings file under the local data folder, resolving its path anew on each
 * call. save_mutex_ guards the state shared across calls: the last saved generation, the kept copy
 * and the refusal text. load() may set the refusal, after which save() refuses every write. save()
 * drops states older than the last one written, and save_locked() wraps save() in the
 * cross-process file lock.
 */
#include "settings/settings_file.h"

#include <nlohmann/json.hpp>

#include "base/app_identity.h"
#include "base/json_depth.h"

namespace kelpa {

Expected<std::string> SettingsFile::path(platform::LocalData& data) const {
  auto folder = data.folder(kAppIdentifier);
  if (!folder) return Error{folder.error().description};
  return *folder + "/" + name_;
}

std::optional<std::string> SettingsFile::read(platform::LocalData& data) const {
  auto file = path(data);
  if (!file) return std::nullopt;
  auto bytes = data.read_file(file.value(), max_bytes_);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

Expected<std::optional<std::string>> SettingsFile::read_current(platform::LocalData& data) const {
  auto file = path(data);
  if (!file) return file.error();
  auto bytes = data.read_file(file.value(), max_bytes_);
  if (bytes) return std::optional<std::string>(std::move(bytes.value()));
  // A missing file is an empty optional rather than an error, so callers can tell "no file yet"
  // from a failed read.
  if (bytes.error().kind == platform::IoErrorKind::NotFound) return std::optional<std::string>();
  return Error{bytes.error().description};
}

void SettingsFile::load(platform::LocalData& data, const std::function<bool(std::string_view)>& use) {
  auto file = path(data);
  if (!file) return;
  auto bytes = data.read_file(file.value(), max_bytes_);
  // A missing file renames nothing and never calls `use`.
  if (!bytes && bytes.error().kind == platform::IoErrorKind::NotFound) return;
  if (bytes && use(bytes.value())) return;
  std::string kept = file.value() + std::string(kUnreadableSuffix);
  // The file is renamed before any save can run, so a later save writes a new file instead of
  // overwriting the user's bytes.
  auto failure = data.rename_file(file.value(), kept);
  // Only the state update is under the mutex; the read and the rename run outside it.
  std::lock_guard lock(save_mutex_);
  if (failure) {
    refusal_ = "The settings file " + file.value() + " could not be read and is left as it is: " + failure->description;
  } else {
    kept_copy_ = std::move(kept);
  }
}

std::string SettingsFile::kept_copy() const {
  std::lock_guard lock(save_mutex_);
  return kept_copy_;
}

std::string SettingsFile::save(platform::LocalData& data, uint64_t generation, std::string_view bytes) {
  auto file = path(data);
  if (!file) return file.error().text;
  std::lock_guard lock(save_mutex_);
  // A refusal takes precedence over the generation check and over any write.
  if (!refusal_.empty()) return refusal_;
  // Only strictly older states are dropped: with 5 saved, generation 4 answers "" without writing,
  // while 5 writes again.
  if (generation < saved_generation_) return {};
  if (auto failure = data.replace_file(file.value(), bytes)) return failure->description;
  saved_generation_ = generation;
  return {};
}

Expected<std::unique_ptr<platform::FileLock>> SettingsFile::lock(platform::LocalData& data) const {
  auto file = path(data);
  if (!file) return file.error();
  auto held = data.lock_file(file.value() + std::string(kLockSuffix));
  if (!held) return Error{held.error().description};
  return std::move(held.value());
}

std::string SettingsFile::save_locked(platform::LocalData& data, uint64_t generation, std::string_view bytes) {
  // `held` lives until the return, so the file lock covers the whole of save() and is released
  // when the pointer is destroyed.
  auto held = lock(data);
  if (!held) return held.error().text;
  return save(data, generation, bytes);
}

std::optional<Json> parse_settings_json(std::string_view text) {
  JsonFlaws flaws;
  Json value = parse_json_strictly(text, kMaxJsonDepth, flaws);
  if (value.is_discarded() || flaws.duplicate_key || flaws.too_deep) return std::nullopt;
  return value;
}

// With ensure_ascii off, non-ASCII text stays as UTF-8, and invalid UTF-8 is replaced rather than
// thrown on.
std::string settings_json_text(const Json& value) { return value.dump(2, ' ', false, Json::error_handler_t::replace); }

}  // namespace kelpa
