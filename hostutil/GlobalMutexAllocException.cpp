/*
 * Uses the class name as the fixed what() text.
 */
#include "hostutil/GlobalMutexAllocException.h"

namespace VYX_API {

GlobalMutexAllocException::GlobalMutexAllocException() : std::runtime_error("GlobalMutexAllocException") {}

}  // namespace VYX_API
