#pragma once
// The copies behind the IQ block exports: a converted block (the manager's
// complex vector) into the client's arrays.  None writes more than
// `requested` samples, whatever the block holds; each returns the count it
// copied.  The interleaved and complex forms are one memory copy (the
// client's I, Q float pairs have the block's layout).
#include <algorithm>
#include <cstring>

#include "sigcore/infra/VecCplx32.h"

namespace VYX_API {

inline int IQBlockCount(const DSPL::VecCplx32& block, int requested) {
  return std::max(0, std::min(block.GetSize(), requested));
}

// iq: 2 x requested floats (I, Q, ...); also the client's complex pairs.
inline int CopyIQInterleaved(float* iq, const DSPL::VecCplx32& block, int requested) {
  static_assert(sizeof(DSPL::Cplx32) == 2 * sizeof(float), "a complex sample is two floats");
  const int n = IQBlockCount(block, requested);
  if (n > 0) std::memcpy(iq, block.DataPtr(), static_cast<std::size_t>(n) * sizeof(DSPL::Cplx32));
  return n;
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
