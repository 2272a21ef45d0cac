/*
 * Defines the pure virtual destructor, which destroying a derived table calls.
 */
#include "devices/common/iRFPathRF20dBAttenCalibConstant.h"

namespace DSPL {

iRFPathRF20dBAttenCalibConstant::~iRFPathRF20dBAttenCalibConstant() = default;

}  // namespace DSPL
