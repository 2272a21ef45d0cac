#pragma once
// FIR filter kernels of the primitive layer, with external delay lines.
//
// A filter is prepared once from its taps (a size query, then an
// initialisation into caller-owned set-up memory) and then run over
// consecutive blocks with a work buffer of the reported size.  The caller
// keeps the delay line: the last inputs of the stream, oldest first, read at
// the start of a call and rewritten at its end, so a stream cut into blocks
// of any sizes gives the same outputs as one long call.  Every filter of
// SigCore runs on these few kernels: one vectorised weighted sum of shifted
// windows (dispatched at run time to AVX-512, AVX2 or the baseline
// instruction set) computes all of them.
//
// The outputs of one stream do not depend on how it is cut into blocks, bit
// for bit, and multiply-adds are not fused, so every code path gives the
// same bits.  src and dst may be the same array.  A length of 0 or less, a
// null pointer or a set-up of another kind makes a kernel do nothing.
#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/Cplx.h"

namespace DSPL {

class SIGCORE_EXPORT TargetLibFIR {
public:
    // Code paths of the kernels, chosen for the processor when the library
    // loads.  LimitCodePath caps the choice at `maxPath` (the best path the
    // processor has within the cap) and returns the path now in use; it
    // lets tests and benchmarks run every path the machine supports.  The
    // cap holds for every dispatched kernel of the primitive layer (the
    // arithmetic, conversions, magnitudes, dot products and norms,
    // logarithms, correlations, generators and the transforms' own passes),
    // which are dispatched the same way.  Not to be called while a kernel
    // runs on another thread.
    enum CodePath : int { PathBaseline = 0, PathAvx2 = 1, PathAvx512 = 2 };
    static int LimitCodePath(int maxPath);

    // ---- single rate: dst[n] = sum_{k<T} taps[k] * x[n - k] --------------
    // Specification and work sizes in bytes for T taps, real or complex;
    // T below 1 gives 0 for both.
    static void FIRSRGetSize(int tapsLen, int* specBytes, int* workBytes);
    static void FIRSRInit_32f(const float* taps, int tapsLen, unsigned char* spec);
    static void FIRSRInit_32fc(const Cplx32* taps, int tapsLen, unsigned char* spec);
    // Real taps, real data; dly holds T - 1 samples.
    static void FIRSR_32f(const float* src, float* dst, int n, const unsigned char* spec, float* dly,
                          unsigned char* work);
    // Real taps, complex data; the real and imaginary parts' histories are
    // kept apart in dlyRe and dlyIm (T - 1 samples each).
    static void FIRSR_32fc32f(const Cplx32* src, Cplx32* dst, int n, const unsigned char* spec, float* dlyRe,
                              float* dlyIm, unsigned char* work);
    // Complex taps, complex data; dly holds T - 1 samples.
    static void FIRSR_32fc(const Cplx32* src, Cplx32* dst, int n, const unsigned char* spec, Cplx32* dly,
                           unsigned char* work);

    // ---- decimating: dst[m] = sum_{k<T} taps[k] * x[m*factor + phase - k] --
    // Each call consumes numOut * factor inputs.  factor at least 1, phase
    // 0 .. factor - 1, else the sizes are 0 and Init refuses.
    static void FIRDecGetSize(int tapsLen, int factor, int phase, int* specBytes, int* workBytes);
    static void FIRDecInit_32f(const float* taps, int tapsLen, int factor, int phase, unsigned char* spec);
    // Real taps, real data; dly holds T samples.
    static void FIRDec_32f(const float* src, float* dst, int numOut, const unsigned char* spec, float* dly,
                           unsigned char* work);
    // Real taps, complex data; dlyRe and dlyIm hold T samples each.
    static void FIRDec_32fc32f(const Cplx32* src, Cplx32* dst, int numOut, const unsigned char* spec, float* dlyRe,
                               float* dlyIm, unsigned char* work);
};

}  // namespace DSPL
