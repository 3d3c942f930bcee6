// The page-side host module, injected before the page's own scripts: the one contract the front
// end codes against, in the Linux and the Windows window alike.
//   window.__KELPA_IN_APP__ === true
//   window.__KELPA__.invoke(cmd, args) -> Promise: the decoded JSON answer, or rejects with the
//                                         error text
//   window.__KELPA__.listen(event, handler) -> Promise<() => void>: handler gets the decoded payload
// Each web view puts its own channel in front of the module: a script that declares
//   const channel = { call({cmd, args}) -> Promise<the answer's wire text> };
// and hands the page an event by calling window.__KELPA_DELIVER__({"event": NAME, "payload": ...}).
#pragma once

#include <string>
#include <string_view>

namespace kelpa::shell {

// What the shell evaluates to hand the page one event: deliver({"event": NAME, "payload": ...}).
inline constexpr std::string_view kDeliverFunction = "window.__KELPA_DELIVER__";

inline constexpr std::string_view kPageHostModule = R"JS(
  const listeners = new Map();
  window.__KELPA_IN_APP__ = true;
  window.__KELPA__ = Object.freeze({
    invoke(cmd, args) {
      return channel.call({ cmd: String(cmd), args: args == null ? {} : args }).then((text) => {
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
)JS";

// The module behind the given channel, as one script.
inline std::string page_host_script(std::string_view channel) {
  return "(() => {\n" + std::string(channel) + std::string(kPageHostModule) + "})();\n";
}

// WebKitGTK: a script message handler with reply answers each call.
inline constexpr std::string_view kMessageHandlerName = "kelpa";
inline constexpr std::string_view kWebKitChannel = R"JS(
  const channel = { call: (request) => window.webkit.messageHandlers.kelpa.postMessage(JSON.stringify(request)) };
)JS";

}  // namespace kelpa::shell
