// The bridge between the page and the backend, in the wire format (lib/wire_format.h). Page to
// backend: the page-side host module posts {"cmd", "args"} to a script message handler with reply,
// the request goes to the one command table, and the answer comes back as
// {"ok": true, "value": ...} or {"ok": false, "error": TEXT}. Backend to page: events from any
// thread are posted to the main loop and handed to the page's listeners as {"event", "payload"}.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "lib/app.h"
#include "lib/command_host.h"

namespace kelpa::shell {

// A page call waiting for its answer; answered exactly once, on the main loop.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
};

class PageEvents final : public EventSink {
 public:
  // Main thread only; events before this are dropped.
  void set_view(WebKitWebView* view) { view_ = view; }
  void emit(std::string_view event, const Json& payload) override;

 private:
  static gboolean deliver(gpointer job);
  WebKitWebView* view_ = nullptr;
};

class CommandBridge {
 public:
  CommandBridge(App& app, CommandHost& host) : app_(app), host_(host) {}
  CommandBridge(const CommandBridge&) = delete;
  CommandBridge& operator=(const CommandBridge&) = delete;

  // Injects the page-side host module and starts answering its messages.
  void attach(WebKitUserContentManager* content);

 private:
  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer self);
  void handle(const std::string& text, PendingReply reply);

  App& app_;
  CommandHost& host_;
};

}  // namespace kelpa::shell
