#include "shell/win32/main_window.h"

#include <memory>

#include "platform/win32/wide.h"
#include "shell/app_context.h"
#include "shell/win32/window_messages.h"

namespace kelpa::shell {
namespace {

constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW;
constexpr int kMessageMargin = 24;
constexpr int kActionGap = 16;
constexpr int kActionWidth = 260;
constexpr int kActionHeight = 32;

// Sizes are written for 96 dots per inch; the manifest makes the program aware of each
// monitor's DPI, so Windows leaves the scaling to it instead of stretching its bitmap.
int scaled(int size, UINT dpi) { return MulDiv(size, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI); }

}  // namespace

MainWindow::MainWindow(HINSTANCE instance, HICON icon, HICON small_icon, WindowHandlers handlers)
    : handlers_(std::move(handlers)) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = instance;
  window_class.hIcon = icon;
  window_class.hIconSm = small_icon;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  window_class.lpszClassName = kWindowClass;
  RegisterClassExW(&window_class);
  // The taskbar announces itself again after Explorer restarts; the tray icon must then come back.
  taskbar_created_ = RegisterWindowMessageW(L"TaskbarCreated");

  std::wstring title = platform::widen(kWindowTitle);
  // Created hidden (no WS_VISIBLE) where the system places it, then sized for the DPI of the
  // monitor it landed on.
  window_ = CreateWindowExW(0, kWindowClass, title.c_str(), kStyle, CW_USEDEFAULT, CW_USEDEFAULT, kWindowWidth,
                            kWindowHeight, nullptr, nullptr, instance, this);
  if (window_) {
    UINT dpi = GetDpiForWindow(window_);
    RECT frame{0, 0, scaled(kWindowWidth, dpi), scaled(kWindowHeight, dpi)};
    AdjustWindowRectExForDpi(&frame, kStyle, FALSE, 0, dpi);
    SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void MainWindow::show() { ShowWindow(window_, SW_SHOW); }

void MainWindow::show_and_focus() {
  ShowWindow(window_, SW_SHOW);
  if (IsIconic(window_)) ShowWindow(window_, SW_RESTORE);
  SetForegroundWindow(window_);
  SetFocus(window_);
}

void MainWindow::hide() { ShowWindow(window_, SW_HIDE); }

void MainWindow::show_message(std::wstring_view text, std::wstring_view action_label, std::function<void()> action) {
  std::wstring owned(text);
  std::wstring label(action_label);
  action_ = std::move(action);
  auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window_, GWLP_HINSTANCE));
  if (!message_) {
    message_ = CreateWindowExW(0, L"STATIC", owned.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 0, 0, 0, window_,
                               nullptr, instance, nullptr);
    // A push button reached with Tab and pressed with Enter or Space, as well as with the mouse.
    action_button_ = CreateWindowExW(0, L"BUTTON", label.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0,
                                     0, 0, 0, window_, nullptr, instance, nullptr);
    set_message_font();
    if (action_button_) SetFocus(action_button_);
  } else {
    SetWindowTextW(message_, owned.c_str());
    SetWindowTextW(action_button_, label.c_str());
  }
  fit_message();
}

void MainWindow::set_message_font() {
  if (!message_) return;
  // The system's message font at the window's DPI: the stock GUI font is sized for 96 only.
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  HFONT font = nullptr;
  if (SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, GetDpiForWindow(window_))) {
    font = CreateFontIndirectW(&metrics.lfMessageFont);
  }
  auto shown = reinterpret_cast<WPARAM>(font ? font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
  SendMessageW(message_, WM_SETFONT, shown, TRUE);
  if (action_button_) SendMessageW(action_button_, WM_SETFONT, shown, TRUE);
  if (message_font_) DeleteObject(message_font_);
  message_font_ = font;
}

void MainWindow::fit_message() {
  if (!message_) return;
  RECT client;
  GetClientRect(window_, &client);
  UINT dpi = GetDpiForWindow(window_);
  int margin = scaled(kMessageMargin, dpi);
  int width = client.right - 2 * margin;
  // The text as tall as it wraps at this width, so the button sits right under it.
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(message_)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(message_, text.data(), static_cast<int>(text.size()))));
  RECT needed{0, 0, width, 0};
  HDC context = GetDC(message_);
  HGDIOBJ old = SelectObject(context, reinterpret_cast<HGDIOBJ>(SendMessageW(message_, WM_GETFONT, 0, 0)));
  DrawTextW(context, text.c_str(), static_cast<int>(text.size()), &needed, DT_CALCRECT | DT_WORDBREAK);
  SelectObject(context, old);
  ReleaseDC(message_, context);
  int height = needed.bottom - needed.top;
  MoveWindow(message_, margin, margin, width, height, TRUE);
  if (action_button_) {
    MoveWindow(action_button_, margin, margin + height + scaled(kActionGap, dpi), scaled(kActionWidth, dpi),
               scaled(kActionHeight, dpi), TRUE);
  }
}

LRESULT CALLBACK MainWindow::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wparam, lparam);
  return self->handle_message(message, wparam, lparam);
}

LRESULT MainWindow::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CLOSE:
      if (handlers_.keeps_running_in_tray()) {
        hide();
      } else {
        DestroyWindow(window_);
      }
      return 0;
    case WM_DESTROY:
      // The last window closed: the program ends with exit code 0.
      PostQuitMessage(0);
      return 0;
    case WM_SHOWWINDOW: handlers_.visibility_changed(wparam != FALSE); return 0;
    case WM_SIZE:
      fit_message();
      handlers_.resized();
      return 0;
    case WM_DPICHANGED: {
      // Moved to a monitor of another scale: take the size Windows suggests for it.
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      set_message_font();
      fit_message();
      return 0;
    }
    case WM_COMMAND:
      if (HIWORD(wparam) == 0 && lparam == 0) handlers_.menu_command(LOWORD(wparam));
      if (HIWORD(wparam) == BN_CLICKED && lparam != 0 && reinterpret_cast<HWND>(lparam) == action_button_ && action_) {
        action_();
      }
      return 0;
    case kTrayCallbackMessage:
      // A left-button release shows the window; a right-button release opens the menu.
      if (LOWORD(lparam) == WM_LBUTTONUP) show_and_focus();
      if (LOWORD(lparam) == WM_RBUTTONUP) handlers_.tray_right_click();
      return 0;
    case WM_SETFOCUS:
      // Shown or restored in place of the web view, the message's button takes the keyboard.
      if (action_button_) SetFocus(action_button_);
      return 0;
    case WM_CTLCOLORSTATIC:
      // The message reads as part of the window, on its background.
      SetBkColor(reinterpret_cast<HDC>(wparam), GetSysColor(COLOR_WINDOW));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    case kShowRequestMessage: show_and_focus(); return 0;
    case kPageLineMessage: {
      std::unique_ptr<std::string> line(reinterpret_cast<std::string*>(lparam));
      handlers_.page_line(*line);
      return 0;
    }
    default:
      if (message == taskbar_created_ && taskbar_created_ != 0) handlers_.taskbar_created();
      return DefWindowProcW(window_, message, wparam, lparam);
  }
}

}  // namespace kelpa::shell
