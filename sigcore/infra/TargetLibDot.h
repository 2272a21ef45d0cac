#pragma once
// Dot products of the primitive layer that the kernel library it replaces has
// no function for.
//
// A length of 0 or less or a null pointer makes a kernel do nothing.
#include "sigcore/SigCoreExport.h"

namespace DSPL {

class SIGCORE_EXPORT TargetLibDot {
public:
    // *sumA = sum x[k] a[k] and *sumB = sum x[k] b[k] over k < n, each sample
    // widened to double: a single-bin transform of a float block against a
    // cosine and a sine table.  One pass reads the block and both tables side
    // by side (the estimate is bound by memory, 20 bytes a sample); term k
    // goes to lane k mod 16 while whole steps of 16 last, the lanes are added
    // pairwise and the terms of the last partial step follow in order, the
    // same on every code path.
    static void DotProdPair_32f64f(const float* x, const double* a, const double* b, int n, double* sumA,
                                   double* sumB);
};

}  // namespace DSPL
