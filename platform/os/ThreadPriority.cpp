/*
 * Asks for SCHED_FIFO at a priority counted down from the top of the range, and remembers for the
 * whole process whether a refusal was already seen.
 */
#include "platform/os/ThreadPriority.h"

#include <sched.h>

#include <atomic>

namespace vyx::os {

namespace {

std::atomic<bool> g_refusalSeen{false};

}  // namespace

int requestThreadPriority(pthread_t thread, ThreadPriority level, bool* firstRefusal) {
  if (firstRefusal != nullptr) *firstRefusal = false;
  const int own = sched_getscheduler(0);
  const bool realTimeProcess = own == SCHED_FIFO || own == SCHED_RR;
  const int top = sched_get_priority_max(SCHED_FIFO);
  const int bottom = sched_get_priority_min(SCHED_FIFO);
  int steps = (level == ThreadPriority::TimeCritical) ? 0 : 2;
  if (realTimeProcess) ++steps;
  sched_param param{};
  // With Linux's range of 1 to 99, TimeCritical gives 99 and Highest 97, or 98 and 96 in a
  // real-time process.
  param.sched_priority = (top - steps >= bottom) ? top - steps : bottom;
  const int rc = pthread_setschedparam(thread, SCHED_FIFO, &param);
  // Only a refusal touches the flag; one met by a caller passing null still counts as the first.
  if (rc != 0 && !g_refusalSeen.exchange(true) && firstRefusal != nullptr) *firstRefusal = true;
  return rc;
}

}  // namespace vyx::os
