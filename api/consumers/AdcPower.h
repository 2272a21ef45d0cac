#pragma once
// The power of a block of ADC samples as the IQ consumer reports it to the
// device libraries (GetADCPower) and the swept IQ processor logs it: the
// block's mean (the converter's offset) removed, mean square over 50 ohm,
// in dBm.
#include "devices/common/DeviceExport.h"
#include "sigcore/infra/VecReal32.h"

namespace VYX_API {

// samples: volts (ADC counts times the sample scaling), at least one.
DEVICE_EXPORT float AdcPowerDbm(const DSPL::VecReal32& samples);

}  // namespace VYX_API
