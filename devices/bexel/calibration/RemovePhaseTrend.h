#pragma once
// Removes the linear trend of a phase vector over its index: with unwrap
// set, every value is first mapped into [-pi, pi] and the vector unwrapped
// (period 2 pi); then the vector becomes its residual after the
// least-squares straight line against the index 0 ... n - 1.
#include "devices/common/DeviceExport.h"
#include "sigcore/infra/VecReal64.h"

namespace VYXBexel_API {

DEVICE_EXPORT void RemovePhaseTrend(DSPL::VecReal64& phase, bool unwrap);

}  // namespace VYXBexel_API
