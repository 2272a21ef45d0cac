#pragma once
// The process-wide disconnect state: a disconnected flag and the reason code
// (3101 device removed, 3103 data time-out, 3104 begin-transfer error, 3106
// finish-transfer error).  Written by the removal notice (on a kit thread),
// by Connect and by the data producer; read by the device manager.  Both
// values are atomic, so any thread may touch them without a lock.
#include <atomic>
#include <cstdint>

#include "api/manager/ReturnStatus.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DEVICE_EXPORT UsbDisconnectState {
 public:
  static constexpr ReturnStatus kDeviceRemoved = 3101;

  // Records the state; the reason is stored before the flag, so a reader that
  // sees the flag set also sees its reason.  While disconnected the first
  // reason stays, except that a removal (3101) replaces any other.
  static void SetDisconnected(bool disconnected, ReturnStatus reason);
  static bool IsDisconnected();
  static ReturnStatus Reason();

 private:
  static std::atomic<bool> s_disconnected;
  static std::atomic<ReturnStatus> s_reason;
};

}  // namespace VYX_API
