/*
 * Defines the pure virtual destructor, which derived tables' destructors still call.
 */
#include "devices/common/iLo1MFCOutputPowerCalibConstant.h"

namespace DSPL {

iLo1MFCOutputPowerCalibConstant::~iLo1MFCOutputPowerCalibConstant() = default;

}  // namespace DSPL
