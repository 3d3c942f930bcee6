// What a clean of a scan's offer leaves because it changed after the scan began: the user saw
// and chose what the scan measured, not what was written, replaced or worked on since.
//   scan began 10:00, "Temp\Outlook Temp\reply-draft.docx" saved 10:05 => the draft stays
//   a Temp child holding a file written an hour before the clean       => that file stays
//   "shop\node_modules", "shop\src\app.js" saved after the scan        => node_modules stays
//   "api\.venv\Lib", "api\main.py" saved after the scan               => .venv\Lib stays
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace kelpa {

// What the removal of `canonical` leaves: written or changed since the scan began, and, below the
// Temp folders the scan offers only the settled children of, anything written in the day before
// now as the scan would judge it again. Without the scan's start, nothing.
platform::KeepChanged changed_since_scan(const platform::Platform& platform, std::string_view home,
                                         std::optional<uint64_t> scan_started_ms, std::string_view canonical);

// A dependency folder, or a folder at its top (".venv\Lib", "vendor\bundle"), of a project whose
// sources or git state were written at or after `since_seconds`, probed as the scan probes a
// project's activity (a bounded look near its top).
bool project_worked_on_since(const platform::FileSystem& fs, std::string_view canonical, uint64_t since_seconds);

}  // namespace kelpa
