// kelpa-invoke: the backend without the window, for tests and benchmarks. One JSON object a line
// in ({"id": N, "cmd": NAME, "args": {...}}), one a line out: every event as
// {"event": NAME, "payload": ...} and every answer as {"id": N, "ok": true, "value": ...} or
// {"id": N, "ok": false, "error": TEXT}. Exits once standard input is closed, all is answered
// and no auto-clean run is removing files.
#include <iostream>
#include <mutex>
#include <string>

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
    line["error"] = result.error().text;
  }
  return line;
}

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  // Reading would flush the tied output from this thread, outside the writer's lock, while answers
  // from the command threads are being written: lines came out twice.
  std::cin.tie(nullptr);
  // An auto-clean run's thread may still be telling that it finished while main returns: what it
  // uses is never destroyed.
  static auto* host_platform = new kelpa::platform::HostPlatform;
  static auto* writer = new LineWriter;
  static auto* shared = new kelpa::App(host_platform->platform(), *writer);
  LineWriter& out = *writer;
  kelpa::App& app = *shared;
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
  // An auto-clean run is never cut short in the middle of its removals.
  app.auto_clean_running.wait(true);
  return 0;
}
