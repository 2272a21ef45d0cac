/* The steps of the C test clients: STEP(call) ends the client (return from main)
   with status 3 when the call answers other than 0, after Failed has put the
   call, its status and the status's text on standard error.  Failed(text, 0)
   reports a step that failed without a status. */
#ifndef VYX_TEST_CLIENT_STEPS_H
#define VYX_TEST_CLIENT_STEPS_H

#include <VYX_API.h>
#include <stdio.h>

static int Failed(const char* call, ReturnStatus status) {
  fprintf(stderr, "%s: %d \"%s\"\n", call, (int)status, DEVICE_GetErrorString(status));
  return 3;
}

#define STEP(call)                                          \
  do {                                                      \
    ReturnStatus stepStatus_ = (call);                      \
    if (stepStatus_ != 0) return Failed(#call, stepStatus_); \
  } while (0)

#endif
