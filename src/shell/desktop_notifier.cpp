/*
 * Wraps libnotify: initialises it once with the app name at construction, shows each notification
 * under a mutex, and reports failures as IoError.
 */
#include "shell/desktop_notifier.h"

#include <libnotify/notify.h>

#include <string>

namespace kelpa::shell {

DesktopNotifier::DesktopNotifier(const char* app_name) { notify_init(app_name); }

std::optional<platform::IoError> DesktopNotifier::show(std::string_view title, std::string_view body) {
  std::lock_guard lock(mutex_);
  // If initialisation failed, every call reports the service as unavailable.
  if (!notify_is_initted()) return platform::io_failure("notifications are not available");
  std::string summary(title);
  std::string text(body);
  NotifyNotification* notification = notify_notification_new(summary.c_str(), text.c_str(), nullptr);
  GError* error = nullptr;
  bool shown = notify_notification_show(notification, &error);
  g_object_unref(notification);
  if (shown) return std::nullopt;
  // The message is copied before the error is freed; without an error object a generic refusal
  // text is used.
  std::string message = error ? error->message : "the notification service refused";
  if (error) g_error_free(error);
  return platform::io_failure(message);
}

}  // namespace kelpa::shell
