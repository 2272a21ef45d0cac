#include "hostutil/GlobalMutexNotOwnedException.h"

namespace VYX_API {

// Only the fixed what() text is set; it names no mutex.
GlobalMutexNotOwnedException::GlobalMutexNotOwnedException()
    : std::runtime_error("GlobalMutexNotOwnedException") {}

}  // namespace VYX_API
