#pragma once
// Raised scheduling priority for the threads that move instrument data (the
// producer thread, the consumers' workers).  A Linux process gets a real-time
// policy only with the right to ask for it, so the request is best effort:
// a refusal leaves the thread at normal priority, and the caller learns
// whether this was the first refusal of the process so that it is logged
// once, not once per thread.
#include <pthread.h>

namespace vyx::os {

enum class ThreadPriority {
  // The top of the real-time range (one step below it in a process that
  // itself runs real-time), for the thread that empties the instrument.
  TimeCritical,
  // Two steps below TimeCritical (three in a real-time process), for the
  // workers that process what the time-critical thread hands over.
  Highest,
};

// Asks for `level` for `thread` (SCHED_FIFO).  0 when granted, else the error
// number of the refusal; *firstRefusal (may be null) is set true for the
// process's first refusal and false otherwise.
int requestThreadPriority(pthread_t thread, ThreadPriority level, bool* firstRefusal);

}  // namespace vyx::os
