// The message a user sees for a failed file-system operation, chosen by the Windows error code when
// the failure has one, else by its kind.
//   code 32           => "In use by another app. Quit that app, then clean again."
//   code 0x80070021   => the same: a lock violation, as the shell's HRESULT
//   no code, NotFound => "Already gone. Nothing left to remove."
#pragma once

#include <string>

#include "platform/io_error.h"

namespace kelpa {

std::string friendly_io_error(const platform::IoError& error);

// Whether the failure is another program holding the file (a sharing or lock violation, however
// the call reported it).
bool in_use_elsewhere(const platform::IoError& error);

}  // namespace kelpa
