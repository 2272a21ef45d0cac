#pragma once
// The process-wide longest IQ block record, in seconds: the IQ block consumer
// sizes its frame ring from it once, when it is constructed (the device
// manager's consumers are made at connect), so a change applies from the
// next connection on.
#include "api/manager/ReturnStatus.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DEVICE_EXPORT IQRecordTimeLimit {
 public:
  static constexpr double kDefaultSeconds = 2.25;
  static constexpr double kMinSeconds = 1.0;
  static constexpr double kMaxSeconds = 9.0;

  static double Get();
  // Stores seconds held to 1 .. 9 s; 302 when it had to be held (a NaN
  // keeps the value stored), else 0.
  static ReturnStatus Set(double seconds);
};

}  // namespace VYX_API
