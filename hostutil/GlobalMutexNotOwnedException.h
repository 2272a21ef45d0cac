#pragma once
// Thrown by GlobalMutex::Unlock when the calling thread holds no lock
// through that mutex object; nothing is released then.
#include "hostutil/HostUtilExport.h"

#include <stdexcept>

namespace VYX_API {

class HOSTUTIL_EXPORT GlobalMutexNotOwnedException : public std::runtime_error {
public:
    GlobalMutexNotOwnedException();
};

}  // namespace VYX_API
