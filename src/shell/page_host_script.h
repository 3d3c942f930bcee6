// The page-side host module, injected before the page's own scripts: the one contract the front
// end codes against.
//   window.__KELPA_IN_APP__ === true
//   window.__KELPA__.invoke(cmd, args) -> Promise: the decoded JSON answer, or rejects with the
//                                         error text
//   window.__KELPA__.listen(event, handler) -> Promise<() => void>: handler gets the decoded payload
#pragma once

#include <string_view>

namespace kelpa::shell {

// The script message handler the module posts {"cmd", "args"} texts to.
inline constexpr std::string_view kMessageHandlerName = "kelpa";
// What the shell evaluates to hand the page one event: deliver({"event": NAME, "payload": ...}).
inline constexpr std::string_view kDeliverFunction = "window.__KELPA_DELIVER__";

inline constexpr std::string_view kPageHostScript = R"JS((() => {
  const channel = window.webkit.messageHandlers.kelpa;
  const listeners = new Map();
  window.__KELPA_IN_APP__ = true;
  window.__KELPA__ = Object.freeze({
    invoke(cmd, args) {
      const message = JSON.stringify({ cmd: String(cmd), args: args == null ? {} : args });
      return channel.postMessage(message).then((text) => {
        const answer = JSON.parse(text);
        if (answer.ok) return answer.value;
        throw answer.error;
      });
    },
    listen(event, handler) {
      const name = String(event);
      if (!listeners.has(name)) listeners.set(name, new Set());
      const entry = (payload) => handler(payload);
      listeners.get(name).add(entry);
      return Promise.resolve(() => { listeners.get(name).delete(entry); });
    },
  });
  Object.defineProperty(window, '__KELPA_DELIVER__', {
    value: (line) => {
      for (const entry of [...(listeners.get(line.event) || [])]) {
        try { entry(line.payload); } catch (error) { console.error(error); }
      }
    },
  });
})();
)JS";

}  // namespace kelpa::shell
