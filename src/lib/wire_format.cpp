#include "lib/wire_format.h"

#include <nlohmann/json.hpp>

#include "base/json_depth.h"
#include "lib/command_args.h"
#include "lib/dispatcher.h"
#include "scan/records.h"

namespace kelpa {
namespace {

const std::string kMalformedText = "malformed request: expected {\"id\", \"cmd\", \"args\"}";

std::string too_long_text() { return "request too long: more than " + std::to_string(kMaxRequestBytes) + " bytes"; }

std::string too_deep_text() {
  return "request nested too deeply: more than " + std::to_string(kMaxRequestDepth) + " levels";
}

// A key twice in one object reads as its last value here and maybe as its first to whoever checked
// the request before it came, so the request means two things: it is refused whole.
std::string duplicate_key_text(const std::string& key) {
  return "malformed request: the key \"" + key + "\" appears twice in one object";
}

std::string answer_text(const Json* id, const Expected<Json>& result) {
  Json answer = Json::object();
  if (id) answer["id"] = *id;
  answer["ok"] = result.ok();
  if (result.ok()) {
    answer["value"] = result.value();
  } else {
    answer["error"] = result.error().text;
  }
  return to_json_text(answer);
}

}  // namespace

void serve_request(App& app, CommandHost& host, std::string_view text, Numbering numbering, AnswerSink answer) {
  auto reply = [numbering, answer = std::move(answer)](const Json& id, const Expected<Json>& result) {
    answer(answer_text(numbering == Numbering::ById ? &id : nullptr, result));
  };
  if (text.size() > kMaxRequestBytes) return reply(nullptr, Error{too_long_text()});
  JsonFlaws flaws;
  Json request = parse_json_strictly(text, kMaxRequestDepth, flaws);
  // A doubled id names no one request: the answer then carries none.
  bool id_known = request.is_object() && flaws.duplicate_key != "id";
  Json id = id_known ? request.value("id", Json(nullptr)) : Json(nullptr);
  if (flaws.too_deep) return reply(id, Error{too_deep_text()});
  if (flaws.duplicate_key) return reply(id, Error{duplicate_key_text(*flaws.duplicate_key)});
  auto cmd = request.is_object() ? request.find("cmd") : request.end();
  if (!request.is_object() || cmd == request.end() || !cmd->is_string()) return reply(id, Error{kMalformedText});
  std::string name = cmd->get<std::string>();
  Json args = request.value("args", Json::object());
  bool handled = dispatch_command(app, host, name, std::move(args),
                                  [reply, id](Expected<Json> result) { reply(id, result); });
  if (!handled) reply(id, Error{command_not_found_text(name)});
}

std::string event_text(std::string_view event, const Json& payload) {
  Json line = Json::object();
  line["event"] = event;
  line["payload"] = payload;
  return to_json_text(line);
}

}  // namespace kelpa
