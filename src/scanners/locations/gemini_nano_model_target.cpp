#include "scanners/locations/gemini_nano_model_target.h"

#include "scan/path_helpers.h"

namespace kelpa {

CacheTarget gemini_nano_model_target(const platform::Environment& env, std::string_view home) {
  return {local_appdata_path(env, home, "Google/Chrome/User Data/OptGuideOnDeviceModel"),
          "Chrome Gemini Nano Model",
          CacheTargetMode::WholeFolder,
          {}};
}

}  // namespace kelpa
