// The scan steps that measure known locations, as the step table runs them.
#pragma once

#include "scan/scan_driver.h"

namespace kelpa {

// The system junk rows, then the oversized editor histories, whose sizes the total leaves out:
// they are shown for information and never removed.
void fill_system_junk(ScanState& scan);
void fill_developer_junk(ScanState& scan);
void fill_ai_junk(ScanState& scan);
void fill_ide_junk(ScanState& scan);
// The AI app and tool caches ("free"), then the agent recordings and Chrome's on-device model
// ("judgment"), then the old Claude Code builds.
void fill_ai_app_junk(ScanState& scan);
void fill_creative_junk(ScanState& scan);
void fill_app_junk(ScanState& scan);
void fill_vm_images(ScanState& scan);

}  // namespace kelpa
