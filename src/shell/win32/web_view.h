// The web view in the main window: WebView2 with its environment in the local data folder, the
// front end served from the embedded asset table under the page's origin (every HTML page with
// the content security policy), navigation held to that origin, no new windows (a link that asks
// for one goes to the system's default handler when it is a web, mail or telephone address), and
// the bridge to the one command table through web messages.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "lib/app.h"
#include "lib/command_host.h"
#include "shell/app_context.h"
#include "shell/win32/com.h"
#include "shell/win32/webview2_sdk.h"

namespace kelpa::shell {

// What a Windows user reads in the window when the web view cannot be had, with a button under it
// that opens the download page.
inline constexpr std::string_view kRuntimeDownloadUrl = "https://developer.microsoft.com/microsoft-edge/webview2/";
inline constexpr std::wstring_view kRuntimeMissingText =
    L"Kelpa needs the Microsoft Edge WebView2 Runtime to show its window, and it could not be started "
    L"on this computer.\r\n\r\n"
    L"Install the Evergreen WebView2 Runtime from Microsoft "
    L"(https://developer.microsoft.com/microsoft-edge/webview2/), then start Kelpa again.\r\n\r\n"
    L"Meanwhile the tray icon, disk monitoring and auto-clean keep working.";
inline constexpr std::wstring_view kRuntimeDownloadLabel = L"Open the WebView2 download page";

class WebView {
 public:
  // `unavailable` is called on the window's thread, at most once, with the reason, when the runtime
  // or the SDK's loader is missing or the view cannot be created.
  WebView(HWND window, const AppContext& context, App& app, CommandHost& commands,
          std::function<void(const std::string& reason)> unavailable);
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  // Starts creating the view in the background of the window's message loop.
  void start(const std::string& data_folder);
  void fit_to_window();
  // One wire-format line (an answer or an event) for the page; dropped while no page is there.
  void post_line(const std::string& line);

 private:
  void on_environment(ICoreWebView2Environment* environment);
  void on_controller(ICoreWebView2Controller* controller);
  // Calls `react` for every event that `add` registers for, for the view's whole life.
  template <class EventHandler, class EventArgs>
  void subscribe(HRESULT (STDMETHODCALLTYPE ICoreWebView2::*add)(EventHandler*, EventRegistrationToken*),
                 void (WebView::*react)(EventArgs*));
  void serve(ICoreWebView2WebResourceRequestedEventArgs* args);
  void decide_navigation(ICoreWebView2NavigationStartingEventArgs* args);
  void decide_new_window(ICoreWebView2NewWindowRequestedEventArgs* args);
  void receive(ICoreWebView2WebMessageReceivedEventArgs* args);
  void fail(const std::string& reason);

  HWND window_;
  const AppContext& context_;
  App& app_;
  CommandHost& commands_;
  std::function<void(const std::string&)> unavailable_;
  HMODULE loader_ = nullptr;
  Com<ICoreWebView2Environment> environment_;
  Com<ICoreWebView2Controller> controller_;
  Com<ICoreWebView2> view_;
};

}  // namespace kelpa::shell
