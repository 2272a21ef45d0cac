#pragma once
// The throttle of a live stream: never waits (the instrument paces the data).
#include "api/usb/IThrottle.h"

namespace VYX_API {

class WideOpenThrottle : public IThrottle {
 public:
  bool Wait() override;
};

}  // namespace VYX_API
