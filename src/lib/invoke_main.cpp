// kelpa-invoke: the backend without the window, for tests and benchmarks. One JSON object a line
// in ({"id": N, "cmd": NAME, "args": {...}}), one a line out: every event as
// {"event": NAME, "payload": ...} and every answer as {"id": N, "ok": true, "value": ...} or
// {"id": N, "ok": false, "error": TEXT}. Exits once standard input is closed and all is answered.
#include <iostream>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "lib/app.h"
#include "lib/app_setup.h"
#include "lib/command_args.h"
#include "lib/command_host.h"
#include "lib/dispatcher.h"
#include "platform/host_platform.h"

namespace {

class LineWriter final : public kelpa::EventSink {
 public:
  void write(const kelpa::Json& line) {
    std::string text = kelpa::to_json_text(line);
    std::lock_guard lock(mutex_);
    std::cout << text << '\n' << std::flush;
  }
  void emit(std::string_view event, const kelpa::Json& payload) override {
    kelpa::Json line = kelpa::Json::object();
    line["event"] = event;
    line["payload"] = payload;
    write(line);
  }

 private:
  std::mutex mutex_;
};

kelpa::Json answer_line(const kelpa::Json& id, const kelpa::Expected<kelpa::Json>& result) {
  kelpa::Json line = kelpa::Json::object();
  line["id"] = id;
  line["ok"] = result.ok();
  if (result.ok()) {
    line["value"] = result.value();
  } else {
    line["error"] = result.error();
  }
  return line;
}

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  // Reading would flush the tied output from this thread, outside the writer's lock, while answers
  // from the command threads are being written: lines came out twice.
  std::cin.tie(nullptr);
  kelpa::platform::HostPlatform host_platform;
  LineWriter out;
  kelpa::App app(host_platform.platform(), out);
  kelpa::load_shared_states(app);
  kelpa::CommandHost host;

  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    kelpa::Json request = kelpa::Json::parse(line, nullptr, false);
    if (request.is_discarded() || !request.is_object() || !request.contains("cmd") || !request["cmd"].is_string()) {
      kelpa::Json id = request.is_object() && request.contains("id") ? request["id"] : kelpa::Json(nullptr);
      out.write(answer_line(id, kelpa::Error{"malformed request: expected {\"id\", \"cmd\", \"args\"}"}));
      continue;
    }
    kelpa::Json id = request.value("id", kelpa::Json(nullptr));
    std::string cmd = request["cmd"].get<std::string>();
    kelpa::Json args = request.value("args", kelpa::Json::object());
    bool handled = kelpa::dispatch_command(app, host, cmd, std::move(args), [&out, id](kelpa::Expected<kelpa::Json> r) {
      out.write(answer_line(id, r));
    });
    if (!handled) out.write(answer_line(id, kelpa::Error{kelpa::command_not_found_text(cmd)}));
  }
  host.wait_idle();
  return 0;
}
