#pragma once
// Thrown when a named inter-process mutex can be neither created nor opened
// (or, once open, can no longer be taken).
#include "hostutil/HostUtilExport.h"

#include <stdexcept>

namespace VYX_API {

class HOSTUTIL_EXPORT GlobalMutexAllocException : public std::runtime_error {
public:
    GlobalMutexAllocException();
};

}  // namespace VYX_API
