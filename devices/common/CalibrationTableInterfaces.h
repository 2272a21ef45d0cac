#pragma once
// The calibration-table interfaces that the calibration-constants container
// hands out (one per table, namespace DSPL); the tables themselves live in the
// device libraries and derive from their file framework first and from their
// interface second.  The interface part is the only face of a table outside
// its library's container, and no caller converts it back to the table.
//
// Rules every table interface keeps:
// - Only the destructor is abstract.  Every other operation has a default
//   body that answers 9901 "Command is not supported by this instrument." for
//   a status and false, 0 or nothing otherwise (the few exceptions say so),
//   without touching its arguments; a table overrides only what it supports.
// - The slot order (the comments in each header) is fixed for both device
//   libraries; slots that no table of a series implements keep their place as
//   Reserved<slot>, and LoadFromFile/SaveToFile answer 9901 unless a table
//   overrides them.
// - A table that forwards an interface operation to its file framework
//   (GetEnable, ReadFromDevice, WriteToDevice, ...) must override it in the
//   table class itself: a function of the same name in the other base does
//   not fill the interface's slot.

#include "devices/common/iHDRNormConstant.h"
#include "devices/common/iHighPhaseCalibConstant.h"
#include "devices/common/iIFChanRespCalibConstant.h"
#include "devices/common/iIFChanRespNormCalibConstant.h"
#include "devices/common/iLFPathGainCalibConstant.h"
#include "devices/common/iLo1MFCOutputPowerCalibConstant.h"
#include "devices/common/iLo1MFCVgaDacSetting.h"
#include "devices/common/iLo1OutputPowerCalibConstant.h"
#include "devices/common/iLo1VcoFreqOverrideCalibConstant.h"
#include "devices/common/iPRBSNormCalibConstant.h"
#include "devices/common/iRFChanRespCalibConstant.h"
#include "devices/common/iRFPathGainCalibConstant.h"
#include "devices/common/iRFPathGainNormCalibConstant.h"
#include "devices/common/iRFPathIFAttenCalibConstant.h"
#include "devices/common/iRFPathIFVGACalibConstant.h"
#include "devices/common/iRFPathRF10dBAttenCalibConstant.h"
#include "devices/common/iRFPathRF1dBAttenCalibConstant.h"
#include "devices/common/iRFPathRF20dBAttenCalibConstant.h"
#include "devices/common/iRFPathRFAttenCalibConstant.h"
#include "devices/common/iRefOscCalibConstant.h"
#include "devices/common/iTGFlatnessCalibConstant.h"
#include "devices/common/iVNAOnePortCalibConstant.h"
#include "devices/common/iVcoCalibConstant.h"
