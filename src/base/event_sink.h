// Events from the backend to the page: the one emitter every event goes through, whichever
// subsystem raises it.
#pragma once

#include <string_view>

#include "base/json_fwd.h"

namespace kelpa {

// Implementations must accept calls from any thread; an event that cannot be delivered is dropped.
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void emit(std::string_view event, const Json& payload) = 0;
};

}  // namespace kelpa
