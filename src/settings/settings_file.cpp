#include "settings/settings_file.h"

#include <set>
#include <vector>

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

std::string SettingsFile::save(platform::LocalData& data, uint64_t generation, std::string_view bytes) {
  auto file = path(data);
  if (!file) return file.error().text;
  std::lock_guard lock(save_mutex_);
  if (generation < saved_generation_) return {};
  if (auto failure = data.replace_file(file.value(), bytes)) return failure->description;
  saved_generation_ = generation;
  return {};
}

std::optional<Json> parse_settings_json(std::string_view text) {
  // One set of keys per object that is open while the parser descends.
  std::vector<std::set<std::string>> open_objects;
  bool duplicate = false;
  bool too_deep = false;
  auto watch = [&](int depth, Json::parse_event_t event, Json& parsed) {
    bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
    if (opens && depth >= kMaxJsonDepth) {
      too_deep = true;
      return false;
    }
    switch (event) {
      case Json::parse_event_t::object_start: open_objects.emplace_back(); break;
      case Json::parse_event_t::object_end:
        if (!open_objects.empty()) open_objects.pop_back();
        break;
      case Json::parse_event_t::key:
        if (!open_objects.empty() && !open_objects.back().insert(parsed.get<std::string>()).second) duplicate = true;
        break;
      default: break;
    }
    return true;
  };
  Json value = Json::parse(text.begin(), text.end(), watch, false);
  if (value.is_discarded() || duplicate || too_deep) return std::nullopt;
  return value;
}

std::string settings_json_text(const Json& value) { return value.dump(2, ' ', false, Json::error_handler_t::replace); }

}  // namespace kelpa
