// kelpa-invoke: the backend without the window, for tests and benchmarks. One request a line in,
// one line out for every event and every answer, in the wire format (lib/wire_format.h). The
// folder-size indexer runs as in the window (its first pass two minutes in). Exits once standard
// input is closed and all is answered: every clean asked for runs to its end, but a git gc after a
// ref removal is ended at once, as quitting the window ends it, so a stuck one never holds the
// exit. An auto-clean run then stops as at a quit, between two entries of the item it is removing.
#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>

#include "lib/app.h"
#include "lib/app_setup.h"
#include "lib/command_host.h"
#include "lib/wire_format.h"
#include "platform/host_platform.h"

namespace {

class LineWriter final : public kelpa::EventSink {
 public:
  void write(const std::string& line) {
    std::lock_guard lock(mutex_);
    std::cout << line << '\n' << std::flush;
  }
  void emit(std::string_view event, const kelpa::Json& payload) override { write(kelpa::event_text(event, payload)); }

 private:
  std::mutex mutex_;
};

// One input line without its newline; false at the end of input. A line longer than a request may
// be is kept only to one byte past the limit, which the wire format then refuses, so an endless
// line costs no memory.
bool read_line(std::streambuf& in, std::string& line) {
  line.clear();
  bool any = false;
  for (int c = in.sbumpc(); c != std::char_traits<char>::eof(); c = in.sbumpc()) {
    any = true;
    if (c == '\n') return true;
    if (line.size() <= kelpa::kMaxRequestBytes) line.push_back(static_cast<char>(c));
  }
  return any;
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
  kelpa::start_prescan_thread(app);
  kelpa::CommandHost host;

  std::string line;
  while (read_line(*std::cin.rdbuf(), line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    kelpa::serve_request(app, host, line, kelpa::Numbering::ById, [&out](std::string answer) { out.write(answer); });
  }
  app.removals.end_programs();
  host.wait_idle();
  // Only background work is left. An auto-clean run stops as at a quit: its measuring at once, its
  // removal between two entries of the cache under way. Going on in background mode would crawl on
  // a busy machine and hold the exit for minutes. The indexer and a listing nobody waits for stop
  // too, and every thread has ended before the exit handlers destroy what it may use.
  kelpa::end_background_threads(app);
  return 0;
}
