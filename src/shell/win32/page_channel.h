// Lines for the page travel through the window's message queue, so they reach the web view on
// its own thread whichever thread answered a command or emitted an event.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

#include "base/event_sink.h"

namespace kelpa::shell {

// Any thread; a line for a window that is gone is dropped.
void post_page_line(HWND window, std::string line);

class PageEvents final : public EventSink {
 public:
  // Events before the window exists are dropped.
  void set_window(HWND window) { window_.store(window); }
  void emit(std::string_view event, const Json& payload) override;

 private:
  std::atomic<HWND> window_{nullptr};
};

}  // namespace kelpa::shell
