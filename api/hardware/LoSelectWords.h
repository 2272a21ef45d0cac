#pragma once
// Positions in the series register map (cControlRegisters) of the SPI
// chip-select descriptors that the synthesizer drivers without a select mask
// of their own read, and the mask such a descriptor stands for.  Both series'
// maps keep these positions: the Bexel/Cazmir map holds the LMX2571 at bit 14
// and the second LO (HMC704 or HMC833) at bit 13, the Orlin map the LO2
// ADF4360 at bit 3 and the LO1 MAX2870 at bit 2.
#include <cstdint>

#include "devices/common/DeviceExport.h"

namespace VYX_API {

class RFControl;

struct LoSelectWords {
  static constexpr int kLO1ClockSynthSelectField = 256;  // LO_LMX2571
  static constexpr int kLO2SelectField = 259;            // LO2_HMC704LP4E, LO2_HMC833LP6GE, LO2_ADF4360
  static constexpr int kLO1SelectField = 262;            // LO1_MAX2870 (the ADF5355 of the other series)
  // Read by the family set-up for the drivers that take their select or
  // window from RF control (the Bexel/Cazmir map only).
  static constexpr int kLO1PllSelectField = 235;  // PLL_ADF4155, bit 12
  static constexpr int kTGLOSelectField = 247;    // tracking-generator LO_ADF5355, bit 10
  static constexpr int kLO1WindowWord = 651;      // LO_LMX2594: FPGA address of chip register 0 (0x3000)
};

// All ones of the descriptor's width shifted to its lsb, as spiWriteRegister
// expects it; 0 while RF control has no register map (or rf is null).
DEVICE_EXPORT std::uint16_t ChipSelectMaskOf(RFControl* rf, int position);

}  // namespace VYX_API
