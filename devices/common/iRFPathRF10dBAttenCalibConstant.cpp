/*
 * Gives the pure virtual destructor the body that derived destructors call.
 */
#include "devices/common/iRFPathRF10dBAttenCalibConstant.h"

namespace DSPL {

iRFPathRF10dBAttenCalibConstant::~iRFPathRF10dBAttenCalibConstant() = default;

}  // namespace DSPL
