#pragma once
// Small vector steps and the status rule shared by the sources of
// ChannelCorrection; not part of the library's interface.
#include <new>

#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/VecReal64.h"

namespace VYXBexel_API::channel_correction {

// The status of a failed signal-processing step: the exception's code, never 0.
inline int StatusOf(const DSPL::DSPLException& e) {
  return e.GetErrorCode() != 0 ? e.GetErrorCode() : DSPL::DSPL_ERR_UNEXPECTED;
}

// Runs a computation that returns a status, turning the signal-processing
// library's exceptions into their status.
template <class F>
int Guarded(F&& computation) {
  try {
    return computation();
  } catch (const DSPL::DSPLException& e) {
    return StatusOf(e);
  } catch (const std::bad_alloc&) {
    return DSPL::DSPL_ERR_MEMORY_ALLOCATION;
  }
}

// The middle element of a response: (n - 1) / 2 for odd n, n / 2 for even n.
inline int MiddleIndex(int n) { return n / 2; }

// v + offset, element-wise.
inline DSPL::VecReal64 Plus(const DSPL::VecReal64& v, double offset) {
  DSPL::VecReal64 out(v);
  out += offset;
  return out;
}

// -v, element-wise.
inline DSPL::VecReal64 Negated(const DSPL::VecReal64& v) {
  DSPL::VecReal64 out(v);
  out *= -1.0;
  return out;
}

}  // namespace VYXBexel_API::channel_correction
