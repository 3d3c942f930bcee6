// The one wire format of kelpa-invoke's lines and the page's calls.
//   request  {"id": 7, "cmd": "cancel_scan", "args": {}}      ("id" and "args" may be left out)
//   answer   {"id": 7, "ok": true, "value": null}  or  {"id": 7, "ok": false, "error": TEXT}
//   event    {"event": "scan-status", "payload": "Scanning system caches..."}
// kelpa-invoke numbers its answers with the request's id (null when there is none); the page's
// calls are paired with their answers by the web view and carry no id.
// A request is read within bounds: a text longer than kMaxRequestBytes or nested deeper than
// kMaxRequestDepth is answered with an error, nothing runs, and nothing deeper is ever built; so is
// one with an object that holds a key twice.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "base/json_depth.h"
#include "base/json_fwd.h"
#include "lib/app.h"
#include "lib/command_host.h"

namespace kelpa {

inline constexpr size_t kMaxRequestBytes = 16 * 1024 * 1024;
inline constexpr int kMaxRequestDepth = kMaxJsonDepth;

enum class Numbering { ById, None };

// Receives the answer's text exactly once, on the caller's thread or a command thread.
using AnswerSink = std::function<void(std::string answer)>;

// Reads one request and hands it to dispatch_command; malformed, oversized, too deep and unknown
// requests are answered here.
//   "{\"id\":1,\"cmd\":\"nope\"}" => {"id":1,"ok":false,"error":"Command nope not found"}
void serve_request(App& app, CommandHost& host, std::string_view text, Numbering numbering, AnswerSink answer);

// One event as its wire text: {"event": NAME, "payload": ...}
std::string event_text(std::string_view event, const Json& payload);

}  // namespace kelpa
