// Desktop notifications through the freedesktop notification service (libnotify), from any thread.
#pragma once

#include <mutex>

#include "platform/desktop_services.h"
#include "platform/io_error.h"

namespace kelpa::shell {

class DesktopNotifier final : public platform::Notifier {
 public:
  // Main thread, before any notification is shown.
  explicit DesktopNotifier(const char* app_name);
  std::optional<platform::IoError> show(std::string_view title, std::string_view body) override;

 private:
  // libnotify keeps one lazily made connection to the service; callers take turns with it.
  std::mutex mutex_;
};

}  // namespace kelpa::shell
