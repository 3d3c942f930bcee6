/*
 * Builds the program's one GTK window around a WebKit view and loads the start URL. Every
 * navigation or new-window request goes through on_decide_policy. It sends qualifying link clicks
 * to the default handler and ignores requests that open a window or leave page_origin. Closing
 * either ends the program or hides or minimises the window, and the show and hide signals copy the
 * window's visibility into the app's shared flag.
 */
#include "shell/main_window.h"

#include <string>

#include "lib/opener_scope.h"
#include "monitor/monitor_settings.h"
#include "shell/window_icon.h"

namespace kelpa::shell {
namespace {

// A click of the primary button without Meta or Alt that asks for a new window (target "_blank")
// or carries Ctrl or Shift.
bool is_external_link_click(WebKitNavigationAction* action, bool new_window) {
  // Only link clicks count here; loads started by the program or by scripts fall through to the
  // origin check instead.
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) return false;
  if (webkit_navigation_action_get_mouse_button(action) != 1) return false;
  guint modifiers = webkit_navigation_action_get_modifiers(action);
  if (modifiers & (GDK_META_MASK | GDK_MOD1_MASK)) return false;
  // A plain primary click with no modifiers in the same window returns false and is handled as
  // ordinary navigation.
  return new_window || (modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK));
}

bool within_origin(const std::string& uri, const std::string& origin) {
  return uri == origin || uri.rfind(origin + "/", 0) == 0;
}

void set_window_icon(GtkWindow* window) {
  // Four 8-bit samples per pixel with alpha, so each row spans kWindowIconSize * 4 bytes, for
  // example 256 bytes for a 64-pixel side.
  auto pixels = window_icon_rgba();
  // The pixels are the program's own constant data: the image borrows them and frees nothing.
  GdkPixbuf* icon = gdk_pixbuf_new_from_data(pixels.data(), GDK_COLORSPACE_RGB, TRUE, 8, kWindowIconSize,
                                             kWindowIconSize, kWindowIconSize * 4, nullptr, nullptr);
  gtk_window_set_icon(window, icon);
  g_object_unref(icon);
}

}  // namespace

MainWindow::MainWindow(GtkApplication* gtk_app, WebKitWebContext* web_context, WebKitUserContentManager* content,
                       const AppContext& context, App& app, TrayIcon& tray, bool automation)
    : context_(context), app_(app), tray_(tray) {
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                                       content, "is-controlled-by-automation", automation, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  std::string agent(kUserAgent);
  webkit_settings_set_user_agent(settings, agent.c_str());
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // Connected before the first load, so the start URL itself also goes through the origin check.
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);

  window_ = gtk_application_window_new(gtk_app);
  std::string title(kWindowTitle);
  gtk_window_set_title(GTK_WINDOW(window_), title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), kWindowWidth, kWindowHeight);
  set_window_icon(GTK_WINDOW(window_));
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  // The indexer reads this from its own thread, so it mirrors the widget's visibility.
  app_.main_window_visible = false;
  g_signal_connect(window_, "show", G_CALLBACK(on_visibility), this);
  g_signal_connect(window_, "hide", G_CALLBACK(on_visibility), this);
  // This is a load, not a link click, so it goes ahead only if start_url lies within page_origin.
  webkit_web_view_load_uri(view_, context_.start_url.c_str());
}

void MainWindow::on_visibility(GtkWidget* widget, gpointer self) {
  static_cast<MainWindow*>(self)->app_.main_window_visible = gtk_widget_get_visible(widget);
}

void MainWindow::show() { gtk_widget_show(window_); }

void MainWindow::show_and_focus() {
  gtk_widget_show(window_);
  gtk_window_deiconify(GTK_WINDOW(window_));
  gtk_window_present(GTK_WINDOW(window_));
}

void MainWindow::hide() { gtk_widget_hide(window_); }

void MainWindow::minimise() { gtk_window_iconify(GTK_WINDOW(window_)); }

gboolean MainWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  if (!keeps_running_in_tray(window->app_.monitor)) return FALSE;  // the last window closes: the program ends
  // A hidden window with no tray host to show the icon would leave the program out of reach.
  if (window->tray_.reachable()) {
    window->hide();
  } else {
    window->minimise();
  }
  // TRUE stops the default destroy, so the window and its page stay alive for a later
  // show_and_focus.
  return TRUE;
}

gboolean MainWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                      gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // Checked first, so a qualifying click leaves for the default handler even when its target is
  // outside the origin.
  if (is_external_link_click(action, new_window) && in_opener_scope(uri)) {
    window->app_.desktop->open_with_default_handler(uri);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // For example, a plain click to another site, or any target="_blank" link that is not sent out,
  // is silently dropped.
  if (new_window || !within_origin(uri, window->context_.page_origin)) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // FALSE leaves the decision to WebKit, which lets same-origin navigation in the same view go
  // ahead.
  return FALSE;
}

}  // namespace kelpa::shell
