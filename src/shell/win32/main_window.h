// The program's one window, "main": 800 × 600 client pixels at 96 DPI (scaled with the monitor's
// DPI), titled "Kelpa", created hidden. It holds the web view, or in its place the text that says
// why the web view is missing; the tray icon, the page's lines and a second start reach it through
// window_messages.h.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

namespace kelpa::shell {

struct WindowHandlers {
  // Asked on a close request: true hides the window, false ends the program.
  std::function<bool()> keeps_running_in_tray;
  std::function<void(WORD command)> menu_command;
  std::function<void()> tray_right_click;
  std::function<void(const std::string& line)> page_line;
  std::function<void()> resized;
  std::function<void()> taskbar_created;
  // The window was shown or hidden (minimising is neither).
  std::function<void(bool visible)> visibility_changed;
};

class MainWindow {
 public:
  MainWindow(HINSTANCE instance, HICON icon, HICON small_icon, WindowHandlers handlers);
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Nothing when the window could not be created.
  HWND handle() const { return window_; }
  // Show only: what set-up does after start-up.
  void show();
  // Shown, un-minimised and given the focus: the tray and a second start. A failed request does
  // not stop the next one.
  void show_and_focus();
  void hide();
  // Fills the window with a text in place of the web view, and under it a button labelled
  // `action_label` that calls `action` when pressed.
  void show_message(std::wstring_view text, std::wstring_view action_label, std::function<void()> action);

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);
  void fit_message();
  void set_message_font();

  WindowHandlers handlers_;
  HWND window_ = nullptr;
  HWND message_ = nullptr;
  HWND action_button_ = nullptr;
  std::function<void()> action_;
  HFONT message_font_ = nullptr;
  UINT taskbar_created_ = 0;
};

}  // namespace kelpa::shell
