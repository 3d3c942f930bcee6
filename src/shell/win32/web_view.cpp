/*
 * Hosts WebView2 in the main window through a chain of asynchronous steps. start loads the SDK
 * loader beside the executable and asks for an environment; the environment's completion creates a
 * controller; on_controller then registers the event handlers and navigates to the start URL. Any
 * failure along the chain goes to fail, which gives the reason to the unavailable callback once
 * and then drops it. Once running, serve answers requests under the app origin from the asset
 * table, and decide_navigation and decide_new_window keep the view on the page origin. receive
 * passes messages from that origin to the command table, whose answers go back to the page as
 * window messages.
 */
#include "shell/win32/web_view.h"

#include <shlwapi.h>

#include <cstdio>

#include "lib/opener_scope.h"
#include "lib/wire_format.h"
#include "platform/win32/wide.h"
#include "shell/asset_table.h"
#include "shell/page_host_script.h"
#include "shell/win32/page_channel.h"
#include "shell/win32/webview2_channel.h"

namespace kelpa::shell {
namespace {

using platform::narrow;
using platform::widen;

using CreateEnvironmentFn = HRESULT(STDAPICALLTYPE*)(PCWSTR, PCWSTR, ICoreWebView2EnvironmentOptions*,
                                                     ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*);
using BrowserVersionFn = HRESULT(STDAPICALLTYPE*)(PCWSTR, LPWSTR*);

// A code of 5 prints as 0x00000005; the 16 bytes hold the 10 characters and the terminator.
std::string hresult_text(HRESULT code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(code));
  return text;
}

// A string the SDK allocated, taken over and freed.
std::string take(LPWSTR text) {
  // A null pointer gives an empty string, and there is nothing to free.
  if (!text) return {};
  std::string out = narrow(text);
  CoTaskMemFree(text);
  return out;
}

bool within_origin(const std::string& uri, const std::string& origin) {
  return uri == origin || uri.rfind(origin + "/", 0) == 0;
}

// The loader from the SDK, beside the program and nowhere else, so no other copy is picked up.
HMODULE load_sdk_loader() {
  std::wstring path(MAX_PATH, L'\0');
  DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  // A path longer than MAX_PATH fills the buffer and returns its size, and this counts as a
  // failure just as a zero return does.
  if (length == 0 || length >= path.size()) return nullptr;
  path.resize(length);
  // Keeps everything up to and including the last backslash, which is the executable's folder.
  path = path.substr(0, path.find_last_of(L'\\') + 1) + L"WebView2Loader.dll";
  // With a full path, LOAD_WITH_ALTERED_SEARCH_PATH makes the DLL's own dependencies resolve from
  // its folder first.
  return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace

WebView::WebView(HWND window, const AppContext& context, App& app, CommandHost& commands,
                 std::function<void(const std::string&)> unavailable)
    : window_(window), context_(context), app_(app), commands_(commands), unavailable_(std::move(unavailable)) {}

void WebView::fail(const std::string& reason) {
  // Once unavailable_ is cleared, later failures are dropped. Because it is moved out before the
  // call, a failure raised from inside the callback is dropped too.
  if (!unavailable_) return;
  auto tell = std::move(unavailable_);
  unavailable_ = nullptr;
  tell(reason);
}

void WebView::start(const std::string& data_folder) {
  loader_ = load_sdk_loader();
  if (!loader_) return fail("WebView2Loader.dll is missing beside kelpa.exe");
  // Both entry points are looked up in the loaded DLL at run time rather than imported.
  auto version = reinterpret_cast<BrowserVersionFn>(
      reinterpret_cast<void*>(GetProcAddress(loader_, "GetAvailableCoreWebView2BrowserVersionString")));
  auto create = reinterpret_cast<CreateEnvironmentFn>(
      reinterpret_cast<void*>(GetProcAddress(loader_, "CreateCoreWebView2EnvironmentWithOptions")));
  if (!version || !create) return fail("WebView2Loader.dll lacks the calls Kelpa uses");
  LPWSTR installed = nullptr;
  // A failed query or an empty version string both mean there is no runtime; take frees the string
  // in either case.
  if (FAILED(version(nullptr, &installed)) || take(installed).empty()) {
    return fail("the WebView2 Runtime is not installed");
  }
  // The handler captures this, so the WebView must outlive the asynchronous completion.
  auto created = make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      [this](HRESULT code, ICoreWebView2Environment* environment) {
        if (FAILED(code) || !environment) {
          fail("the WebView2 environment could not be created: " + hresult_text(code));
        } else {
          on_environment(environment);
        }
        return S_OK;
      });
  // A null browser folder lets the loader choose the installed runtime; user data goes to
  // data_folder.
  HRESULT code = create(nullptr, widen(data_folder).c_str(), nullptr, created.get());
  // This reports a failure to start creation; a failure during creation arrives through the
  // handler above.
  if (FAILED(code)) fail("the WebView2 environment could not be created: " + hresult_text(code));
}

void WebView::on_environment(ICoreWebView2Environment* environment) {
  // Kept in a member because serve later builds its responses from it.
  environment_ = Com<ICoreWebView2Environment>::share(environment);
  auto created = make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      [this](HRESULT code, ICoreWebView2Controller* controller) {
        if (FAILED(code) || !controller) {
          fail("the web view could not be created: " + hresult_text(code));
        } else {
          on_controller(controller);
        }
        return S_OK;
      });
  HRESULT code = environment_->CreateCoreWebView2Controller(window_, created.get());
  if (FAILED(code)) fail("the web view could not be created: " + hresult_text(code));
}

void WebView::on_controller(ICoreWebView2Controller* controller) {
  controller_ = Com<ICoreWebView2Controller>::share(controller);
  // view_ must exist before the subscribe calls below, which register on it.
  if (FAILED(controller_->get_CoreWebView2(view_.put())) || !view_) return fail("the web view has no core");
  Com<ICoreWebView2Settings> settings;
  // Zoom is turned off; a failure to get the settings is ignored.
  if (SUCCEEDED(view_->get_Settings(settings.put())) && settings) settings->put_IsZoomControlEnabled(FALSE);

  // The host script with the WebView2 channel runs in every new document before the page's own
  // scripts.
  view_->AddScriptToExecuteOnDocumentCreated(widen(page_host_script(kWebView2Channel)).c_str(), nullptr);
  // Only requests under the app origin are routed to serve.
  view_->AddWebResourceRequestedFilter(widen(std::string(kAppOrigin) + "/*").c_str(),
                                       COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  subscribe(&ICoreWebView2::add_WebResourceRequested, &WebView::serve);
  subscribe(&ICoreWebView2::add_NavigationStarting, &WebView::decide_navigation);
  subscribe(&ICoreWebView2::add_NewWindowRequested, &WebView::decide_new_window);
  subscribe(&ICoreWebView2::add_WebMessageReceived, &WebView::receive);
  fit_to_window();
  controller_->put_IsVisible(TRUE);
  // Navigation starts only after every handler is registered, so the very first request already
  // goes through serve and decide_navigation.
  view_->Navigate(widen(context_.start_url).c_str());
}

template <class EventHandler, class EventArgs>
void WebView::subscribe(HRESULT (STDMETHODCALLTYPE ICoreWebView2::*add)(EventHandler*, EventRegistrationToken*),
                        void (WebView::*react)(EventArgs*)) {
  // Each event calls the given WebView member function on this object.
  auto handler = make_handler<EventHandler>([this, react](ICoreWebView2*, EventArgs* args) {
    (this->*react)(args);
    return S_OK;
  });
  EventRegistrationToken token;
  (view_.get()->*add)(handler.get(), &token);
}

void WebView::fit_to_window() {
  // Does nothing until on_controller has set the controller.
  if (!controller_) return;
  RECT bounds;
  GetClientRect(window_, &bounds);
  controller_->put_Bounds(bounds);
}

void WebView::post_line(const std::string& line) {
  // Lines posted before the view exists, or after creation failed, are dropped.
  if (view_) view_->PostWebMessageAsString(widen(line).c_str());
}

// The page, its scripts and styles from the asset table; a file the table does not hold is an
// ordinary 404, as a web server gives it.
void WebView::serve(ICoreWebView2WebResourceRequestedEventArgs* args) {
  Com<ICoreWebView2WebResourceRequest> request;
  if (FAILED(args->get_Request(request.put())) || !request) return;
  LPWSTR raw_uri = nullptr;
  if (FAILED(request->get_Uri(&raw_uri))) return;
  std::string uri = take(raw_uri);
  std::string origin(kAppOrigin);
  // If no response is set here, the view handles the request in its default way.
  if (uri.rfind(origin + "/", 0) != 0) return;  // not ours: the web view goes on as it would
  // origin + "/app.js?v=2#top" gives the key "/app.js", and origin + "/" gives "/index.html".
  std::string key = uri.substr(origin.size());
  key = key.substr(0, key.find_first_of("?#"));
  if (key.empty() || key == "/") key = "/index.html";

  int status = 200;
  std::string reason = "OK";
  std::string type(content_type(key));
  std::string body;
  const Asset* asset = find_asset(key);
  // A stored asset that cannot be read back becomes a 500, not a 404.
  std::optional<std::string> bytes = asset ? asset_bytes(*asset) : std::nullopt;
  if (!asset) {
    status = 404, reason = "Not Found", type = "text/plain", body = "Not Found";
  } else if (!bytes) {
    status = 500, reason = "Damaged Asset", type = "text/plain", body = "Damaged Asset";
  } else {
    body = std::move(*bytes);
  }
  std::string headers = "Content-Type: " + type;
  // The policy header goes only on successful HTML responses; error bodies are plain text.
  if (status == 200 && type == "text/html")
    headers += "\r\nContent-Security-Policy: " + context_.content_security_policy;

  Com<IStream> stream(SHCreateMemStream(reinterpret_cast<const BYTE*>(body.data()), static_cast<UINT>(body.size())));
  Com<ICoreWebView2WebResourceResponse> response;
  // If the stream or the response cannot be made, no response is set and the view falls back to
  // its default handling.
  if (!stream || FAILED(environment_->CreateWebResourceResponse(stream.get(), status, widen(reason).c_str(),
                                                                widen(headers).c_str(), response.put()))) {
    return;
  }
  args->put_Response(response.get());
}

void WebView::decide_navigation(ICoreWebView2NavigationStartingEventArgs* args) {
  LPWSTR uri = nullptr;
  // A URI that cannot be read is also cancelled, so only navigations within the page origin go
  // ahead.
  if (FAILED(args->get_Uri(&uri)) || !within_origin(take(uri), context_.page_origin)) args->put_Cancel(TRUE);
}

// No new window ever opens; a link the user clicked goes to the default handler when its address
// is in the opener's scope.
void WebView::decide_new_window(ICoreWebView2NewWindowRequestedEventArgs* args) {
  // Marked as handled first, so the view never opens its own window, even when the request cannot
  // be read.
  args->put_Handled(TRUE);
  BOOL by_user = FALSE;
  LPWSTR uri = nullptr;
  if (FAILED(args->get_IsUserInitiated(&by_user)) || FAILED(args->get_Uri(&uri))) return;
  std::string address = take(uri);
  // Windows opened by script are dropped. Only a user's click within the opener scope reaches the
  // desktop, and only if a desktop service exists.
  if (by_user && in_opener_scope(address) && app_.desktop) app_.desktop->open_with_default_handler(address);
}

// Only the program's own page may call commands.
void WebView::receive(ICoreWebView2WebMessageReceivedEventArgs* args) {
  LPWSTR source = nullptr;
  // Messages from outside the page origin are ignored and get no answer.
  if (FAILED(args->get_Source(&source)) || !within_origin(take(source), context_.page_origin)) return;
  LPWSTR message = nullptr;
  if (FAILED(args->TryGetWebMessageAsString(&message))) return;
  HWND window = window_;
  // ById makes each answer carry the request's id, which the page's channel matches against its
  // pending calls. The callback captures only the window handle, not this.
  serve_request(app_, commands_, take(message), Numbering::ById,
                [window](std::string answer) { post_page_line(window, std::move(answer)); });
}

}  // namespace kelpa::shell
