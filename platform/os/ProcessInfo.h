#pragma once
// Identity of the calling process, thread and user; the per-user names of
// shared objects and folders are derived from the user id.  The process and
// thread ids are kept after the first call (a system call each is costly on
// hot paths such as every log line and every mutex lock) and renewed in the
// child after a fork.
#include <cstdint>
#include <sys/types.h>

namespace vyx::os {

int processId();          // the id printed in every log line
std::int32_t threadId();  // system-wide id of the calling thread
uid_t userId();           // the effective user id, owner of every object we create

}  // namespace vyx::os
