#pragma once
// The MFC LO1 VGA DAC table of the Bexel/Cazmir hardware model: the code of
// the high-band module's LO control DAC by LO1 frequency (MHz, ascending).
// The library keeps the built-in table and one working copy for the whole
// process: the hardware model's constructor copies the built-in table into
// the working copy and its calibration overrides may replace it with the
// factory's table.  No lock: changed only by the hardware model's set-up,
// which the interface library runs on one thread.
#include <cstdint>
#include <map>

#include "devices/common/DeviceExport.h"

namespace VYXBexel_API {

using MfcLo1VgaDacTable = std::map<double, std::uint16_t>;

DEVICE_EXPORT const MfcLo1VgaDacTable& DefaultMfcLo1VgaDacTable();
DEVICE_EXPORT MfcLo1VgaDacTable& WorkingMfcLo1VgaDacTable();

}  // namespace VYXBexel_API
