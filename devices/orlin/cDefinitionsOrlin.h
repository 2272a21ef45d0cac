#pragma once
// The Orlin series constants: over-temperature at 70 degC, the oldest FPGA
// (1.0) and FX3 (1.7) firmware the connect accepts, the IF-power trigger clamp
// and lock-query mode 0 (the product object answers no lock queries; RF
// control reads the lock-status register itself).

#include "devices/common/DeviceExport.h"
#include "devices/common/cDefinitions.h"

namespace VYXOrlin_API {

class cDefinitionsOrlin : public VYX_API::cDefinitions {
 public:
  DEVICE_EXPORT cDefinitionsOrlin();
  // "VYXO01" whatever instrument is connected.
  /* 1 */ const char* GetDefaultModelName() override;
};

}  // namespace VYXOrlin_API
