#pragma once
// Identity of the calling process and of the user it runs as; the per-user
// names of shared objects and folders are derived from the user id.
#include <sys/types.h>

namespace vyx::os {

int processId();   // the id printed in every log line
uid_t userId();    // the effective user id, owner of every object we create

}  // namespace vyx::os
