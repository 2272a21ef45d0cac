#pragma once
// The built-in reference tables of the normalisation corrections: the
// 915-entry channel reference (only its imaginary parts, a reference phase in
// radians, are used) and the 879-line HDR reference (level in dB as the real
// part, phase in radians as the imaginary part, and the lines' frequencies).
// The stored data (data/ReferenceTablesData.inc) are derived from the
// tables' end entries, not factory data; see the program that writes them,
// devices/bexel/design/ReferenceTablesDesign.cpp.
#include "devices/common/DeviceExport.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/infra/VecReal64.h"

namespace VYXBexel_API {

inline constexpr int kChannelReferenceSize = 915;
inline constexpr int kHdrReferenceSize = 879;

DEVICE_EXPORT void LoadChannelReference(DSPL::VecCplx64& reference);
DEVICE_EXPORT void LoadHdrReference(DSPL::VecCplx64& response, DSPL::VecReal64& frequencies);

}  // namespace VYXBexel_API
