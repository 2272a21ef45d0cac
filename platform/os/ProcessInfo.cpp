#include "platform/os/ProcessInfo.h"

#include <unistd.h>

namespace vyx::os {

int processId() { return static_cast<int>(::getpid()); }

uid_t userId() { return ::geteuid(); }

}  // namespace vyx::os
