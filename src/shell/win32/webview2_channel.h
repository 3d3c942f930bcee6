// The channel of the page-side host module (shell/page_host_script.h) in WebView2: calls go out as
// web messages in the wire format with an id, {"id", "cmd", "args"}; answers come back as web
// messages numbered with that id, and events as {"event", "payload"} messages.
#pragma once

#include <string_view>

namespace kelpa::shell {

inline constexpr std::string_view kWebView2Channel = R"JS(
  const channel = (() => {
    const webview = window.chrome.webview;
    const pending = new Map();
    let nextId = 1;
    webview.addEventListener('message', (message) => {
      const line = JSON.parse(message.data);
      if ('event' in line) return window.__KELPA_DELIVER__(line);
      const resolve = pending.get(line.id);
      if (!resolve) return;
      pending.delete(line.id);
      resolve(message.data);
    });
    return {
      call(request) {
        const id = nextId++;
        return new Promise((resolve) => {
          pending.set(id, resolve);
          webview.postMessage(JSON.stringify({ id, ...request }));
        });
      },
    };
  })();
)JS";

}  // namespace kelpa::shell
