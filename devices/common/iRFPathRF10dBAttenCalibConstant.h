#pragma once
// The RF 10 dB attenuator table of the MFC high-band module: path gain by
// frequency with the attenuator out and in, preamplifier off and on.  Reached
// through slot 8 of the calibration-constants container.
// The rules every table interface keeps: CalibrationTableInterfaces.h.
// Its slots and default bodies are those of RFPathStepAttenSlots.

#include "devices/common/RFPathStepAttenSlots.h"

namespace DSPL {

class iRFPathRF10dBAttenCalibConstant : public RFPathStepAttenSlots<iRFPathRF10dBAttenCalibConstant> {
 public:
  /*  0 */ ~iRFPathRF10dBAttenCalibConstant() override = 0;
};

}  // namespace DSPL
