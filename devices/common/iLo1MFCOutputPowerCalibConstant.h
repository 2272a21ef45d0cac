#pragma once
// The LO1 output power table of the path into the MFC high-band module.
// Reached through slot 22 of the calibration-constants container.
// The rules every table interface keeps: CalibrationTableInterfaces.h.
// Its slots and default bodies are those of Lo1OutputPowerSlots.

#include "devices/common/Lo1OutputPowerSlots.h"

namespace DSPL {

class iLo1MFCOutputPowerCalibConstant : public Lo1OutputPowerSlots<iLo1MFCOutputPowerCalibConstant> {
 public:
  /*  0 */ ~iLo1MFCOutputPowerCalibConstant() override = 0;
};

}  // namespace DSPL
