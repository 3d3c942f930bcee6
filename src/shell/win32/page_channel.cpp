/*
 * Page lines go into the window's message queue as heap strings; the window procedure takes
 * ownership of each string when the message arrives and frees it.
 */
#include "shell/win32/page_channel.h"

#include "lib/wire_format.h"
#include "shell/win32/window_messages.h"

namespace kelpa::shell {

void post_page_line(HWND window, std::string line) {
  auto* owned = new std::string(std::move(line));
  // With no window or a failed post, no handler will ever receive the string, so it is freed here.
  if (!window || !PostMessageW(window, kPageLineMessage, 0, reinterpret_cast<LPARAM>(owned))) delete owned;
}

void PageEvents::emit(std::string_view event, const Json& payload) {
  post_page_line(window_.load(), event_text(event, payload));
}

}  // namespace kelpa::shell
