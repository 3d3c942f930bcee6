/*
 * Turns the feed's JSON text into an UpdateOffer for one platform. It parses strictly, with a
 * depth limit and duplicate-key detection, then reads the top-level texts, then url and signature
 * from that platform's entry.
 */
#include "update/update_feed.h"

#include <nlohmann/json.hpp>

#include "base/json_depth.h"

namespace kelpa {
namespace {

constexpr int kMaxDepth = 8;

// The text under `key`, "" when it is missing and not required.
Expected<std::string> text_at(const Json& object, const char* key, bool required) {
  auto it = object.find(key);
  // A null optional field reads as empty. A null required field falls through and fails as "not a
  // text".
  if (it == object.end() || (it->is_null() && !required)) {
    if (required) return Error{std::string("it has no ") + key};
    return std::string();
  }
  if (!it->is_string()) return Error{std::string(key) + " is not a text"};
  return it->get<std::string>();
}

}  // namespace

Expected<UpdateOffer> parse_update_feed(std::string_view text, std::string_view platform) {
  JsonFlaws flaws;
  Json feed = parse_json_strictly(text, kMaxDepth, flaws);
  if (flaws.too_deep) return Error{"it is nested too deeply"};
  // Readers that take different ones of a key given twice would see different releases.
  if (flaws.duplicate_key) return Error{"it holds a key twice"};
  if (feed.is_discarded() || !feed.is_object()) return Error{"it is not a JSON object"};
  UpdateOffer offer;
  for (auto [key, field] :
       {std::pair{"version", &offer.version}, {"notes", &offer.notes}, {"pub_date", &offer.pub_date}}) {
    // Only version is required; notes and pub_date may be missing or null.
    auto value = text_at(feed, key, field == &offer.version);
    if (!value) return value.error();
    *field = std::move(*value);
  }
  auto platforms = feed.find("platforms");
  if (platforms == feed.end() || !platforms->is_object()) return Error{"it has no platforms"};
  auto entry = platforms->find(std::string(platform));
  // If the named platform has no entry, the feed is rejected and no other platform's entry is
  // used.
  if (entry == platforms->end() || !entry->is_object()) return Error{"it has no package for " + std::string(platform)};
  for (auto [key, field] : {std::pair{"url", &offer.url}, {"signature", &offer.signature}}) {
    auto value = text_at(*entry, key, true);
    if (!value) return value.error();
    *field = std::move(*value);
  }
  return offer;
}

}  // namespace kelpa
