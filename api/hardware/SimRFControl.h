#pragma once
// The RF control the device manager builds when it simulates an instrument:
// the same constructor arguments as RFControl, with the simulated USB
// controller in place of the live one. All hardware behaviour is RFControl's
// over that controller; only destruction is its own, and it ends in the same
// teardown.

#include "api/hardware/RFControl.h"
#include "devices/common/DeviceExport.h"

namespace VYX_API {

class DEVICE_EXPORT SimRFControl : public RFControl {
 public:
  SimRFControl(DataManagerBase* manager, cUSBControlBase* controller);
  ~SimRFControl() override;
};

}  // namespace VYX_API
