#pragma once
// The RF 20 dB attenuator table: path gain by frequency with the switchable
// 20 dB attenuator out and in, preamplifier off and on.  Reached through slot 7
// of the calibration-constants container.
// The rules every table interface keeps: CalibrationTableInterfaces.h.
// Its slots and default bodies are those of RFPathStepAttenSlots.

#include "devices/common/RFPathStepAttenSlots.h"

namespace DSPL {

class iRFPathRF20dBAttenCalibConstant : public RFPathStepAttenSlots<iRFPathRF20dBAttenCalibConstant> {
 public:
  /*  0 */ ~iRFPathRF20dBAttenCalibConstant() override = 0;
};

}  // namespace DSPL
