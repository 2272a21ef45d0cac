#pragma once
// Read-only view of the kept work buffer of TargetLib::StretchBitmap, for the
// library's own checks that repeated resizes allocate nothing.
#include <cstddef>

#include "sigcore/SigCoreExport.h"

namespace DSPL::Detail {

// Size in bytes of the kept buffer (0 when there is none).
SIGCORE_EXPORT std::size_t StretchBufferBytes();
// Number of times the buffer has been allocated since the library loaded.
SIGCORE_EXPORT long StretchBufferAllocations();

}  // namespace DSPL::Detail
