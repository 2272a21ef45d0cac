/*
 * Grants each wait at once, so the stream is never held back.
 */
#include "api/usb/WideOpenThrottle.h"

namespace VYX_API {

bool WideOpenThrottle::Wait() { return true; }

}  // namespace VYX_API
