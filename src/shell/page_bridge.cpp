/*
 * Carries calls and events between the page and the backend across threads, touching WebKit only
 * on the main loop. attach injects the host script and registers the reply handler. on_message
 * takes references on the reply and its JS context, then hands the text to serve_request, whose
 * answer may arrive on any thread and is posted back by post_reply. emit wraps an event in a
 * script call that deliver evaluates on the main loop.
 */
#include "shell/page_bridge.h"

#include "lib/wire_format.h"
#include "shell/page_host_script.h"

namespace kelpa::shell {
namespace {

struct EventJob {
  PageEvents* events;
  std::string script;
};

// An answer on its way back to the main loop, where the reply must be used.
struct ReplyJob {
  PendingReply pending;
  std::string text;
};

gboolean send_reply(gpointer data) {
  auto* job = static_cast<ReplyJob*>(data);
  JSCValue* value = jsc_value_new_string(job->pending.context, job->text.c_str());
  webkit_script_message_reply_return_value(job->pending.reply, value);
  g_object_unref(value);
  // Releases exactly the two references on_message took, so each reply is answered and freed once.
  g_object_unref(job->pending.context);
  webkit_script_message_reply_unref(job->pending.reply);
  delete job;
  return G_SOURCE_REMOVE;
}

// Safe from any thread: the reply is touched only on the main loop.
void post_reply(PendingReply pending, std::string answer) {
  g_main_context_invoke(nullptr, send_reply, new ReplyJob{pending, std::move(answer)});
}

}  // namespace

void PageEvents::emit(std::string_view event, const Json& payload) {
  std::string function(kDeliverFunction);
  // A guarded call: if the page lacks the deliver function, the script does nothing instead of
  // throwing.
  std::string script = function + " && " + function + "(" + event_text(event, payload) + ");";
  g_main_context_invoke(nullptr, deliver, new EventJob{this, std::move(script)});
}

gboolean PageEvents::deliver(gpointer data) {
  auto* job = static_cast<EventJob*>(data);
  if (WebKitWebView* view = job->events->view_) {
    webkit_web_view_evaluate_javascript(view, job->script.c_str(), static_cast<gssize>(job->script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
  }
  delete job;
  return G_SOURCE_REMOVE;
}

void CommandBridge::attach(WebKitUserContentManager* content) {
  std::string source = page_host_script(kWebKitChannel);
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  std::string handler(kMessageHandlerName);
  g_signal_connect(content, ("script-message-with-reply-received::" + handler).c_str(), G_CALLBACK(on_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, handler.c_str(), nullptr);
}

gboolean CommandBridge::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                   gpointer self) {
  char* text = jsc_value_to_string(value);
  PendingReply pending{webkit_script_message_reply_ref(reply),
                       static_cast<JSCContext*>(g_object_ref(jsc_value_get_context(value)))};
  // A null conversion becomes an empty request text.
  static_cast<CommandBridge*>(self)->handle(text ? text : "", pending);
  g_free(text);
  // TRUE tells WebKit the reply will be given, possibly later from send_reply.
  return TRUE;
}

void CommandBridge::handle(const std::string& text, PendingReply reply) {
  // The callback captures the reply by value and may run on any thread; post_reply moves it to the
  // main loop.
  serve_request(app_, host_, text, Numbering::None,
                [reply](std::string answer) { post_reply(reply, std::move(answer)); });
}

}  // namespace kelpa::shell
