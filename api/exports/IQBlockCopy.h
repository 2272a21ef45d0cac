#pragma once
// The copy behind the deinterleaved IQ block export: a converted block (the
// manager's complex vector) into the client's two arrays.  It writes no more
// than `requested` samples, whatever the block holds, and returns the count
// it copied.  (The interleaved and complex forms need no copy: the block is
// converted straight into the client's array, whose I, Q float pairs have
// its layout.)
#include <algorithm>

#include "sigcore/infra/VecCplx32.h"

namespace VYX_API {

inline int IQBlockCount(const DSPL::VecCplx32& block, int requested) {
  return std::max(0, std::min(block.GetSize(), requested));
}

// i, q: requested floats each.
inline int CopyIQDeinterleaved(float* i, float* q, const DSPL::VecCplx32& block, int requested) {
  const int n = IQBlockCount(block, requested);
  const DSPL::Cplx32* samples = block.DataPtr();
  for (int k = 0; k < n; ++k) {
    i[k] = samples[k].re;
    q[k] = samples[k].im;
  }
  return n;
}

}  // namespace VYX_API
