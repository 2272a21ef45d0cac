#pragma once
// The LO1 output power table of the RF section: the synthesizer's output power
// code and current selection by LO1 frequency.  Reached through slot 21 of the
// calibration-constants container; the LO1 driver asks it on every tune.
// The rules every table interface keeps: CalibrationTableInterfaces.h.
// Its slots and default bodies are those of Lo1OutputPowerSlots.

#include "devices/common/Lo1OutputPowerSlots.h"

namespace DSPL {

class iLo1OutputPowerCalibConstant : public Lo1OutputPowerSlots<iLo1OutputPowerCalibConstant> {
 public:
  /*  0 */ ~iLo1OutputPowerCalibConstant() override = 0;
};

}  // namespace DSPL
