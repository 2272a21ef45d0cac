#pragma once
// The throttle of a live stream: never waits (the instrument paces the data).
#include "api/usb/IThrottle.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DEVICE_EXPORT WideOpenThrottle : public IThrottle {
 public:
  bool Wait() override;
};

}  // namespace VYX_API
