/*
 * Defines the pure virtual destructor, which derived tables' destructors still call.
 */
#include "devices/common/iLo1OutputPowerCalibConstant.h"

namespace DSPL {

iLo1OutputPowerCalibConstant::~iLo1OutputPowerCalibConstant() = default;

}  // namespace DSPL
