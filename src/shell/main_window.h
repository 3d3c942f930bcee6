// The program's one window, "main": 800 × 600, titled "Kelpa", created hidden, holding the web view
// that shows the front end. Navigation never leaves the page's origin and no new window opens;
// links that ask for a new window (or a Ctrl/Shift click) to web, mail or telephone addresses go to
// the system's default handler instead.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "lib/app.h"
#include "shell/app_context.h"
#include "shell/tray_icon.h"

namespace kelpa::shell {

class MainWindow {
 public:
  MainWindow(GtkApplication* gtk_app, WebKitWebContext* web_context, WebKitUserContentManager* content,
             const AppContext& context, App& app, TrayIcon& tray, bool automation);
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  WebKitWebView* view() const { return view_; }
  // Show only: what set-up does after start-up.
  void show();
  // Shown, un-minimised and given the focus: the tray and a second start.
  void show_and_focus();
  void hide();
  void minimise();

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_visibility(GtkWidget* widget, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);

  const AppContext& context_;
  App& app_;
  TrayIcon& tray_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
};

}  // namespace kelpa::shell
