#pragma once
// The Bexel/Cazmir series constants: over-temperature at 70 degC, no oldest
// firmware (both reserved values 0), the IF-power trigger clamp 2^25 - 1 and
// lock-query mode 1 (RF control asks the product object whether LO1 and LO2
// are locked).

#include "devices/common/DeviceExport.h"
#include "devices/common/cDefinitions.h"

namespace VYXBexel_API {

class cDefinitionsBexel : public VYX_API::cDefinitions {
 public:
  DEVICE_EXPORT cDefinitionsBexel();
  // "VYXB01A" whatever instrument is connected.
  /* 1 */ const char* GetDefaultModelName() override;
};

}  // namespace VYXBexel_API
