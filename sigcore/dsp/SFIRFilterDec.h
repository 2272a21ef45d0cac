#pragma once
// Decimating streaming FIR filter with real taps: filters a signal that
// arrives in blocks and keeps one filtered sample in every
// `decimationFactor`, the one at `decimationPhase` of each group.
//
// Output m of the stream is sum_k h[k] * x[m*D + P - k].  Each Apply
// consumes whole groups of D inputs (the last N mod D samples of a block
// are dropped and never reach the delay line), so the kept phase stays
// aligned from block to block when blocks are multiples of D.  The delay
// lines hold the last T consumed inputs (real data and real parts share
// delayLineRe).  Apply allocates only when the output has to grow.  A copy
// continues the stream of its source independently.
//
// Refused calls raise DSPLException 10002: a factor below 1 or a phase of
// the factor or more in SetParams (a negative phase means the last sample
// of each group, D - 1), and Apply before SetParams has set taps.  One
// thread at a time.
#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecUInt8.h"

namespace DSPL {

class SIGCORE_EXPORT SFIRFilterDec {
public:
    SFIRFilterDec();
    SFIRFilterDec(const VecReal32& taps, int factor, int phase);
    SFIRFilterDec(const SFIRFilterDec&) = default;
    SFIRFilterDec& operator=(const SFIRFilterDec&) = default;
    ~SFIRFilterDec();

    // New taps, factor and phase start a fresh stream (zeroed delay lines).
    void SetParams(const VecReal32& taps, int factor, int phase);

    // out receives N / D samples (N = size of in).  Not in place, out is
    // resized to that count; in place, the window is narrowed to it.
    void Apply(VecReal32& out, const VecReal32& in);
    // Complex data: out is resized to N / D (in place too).
    void Apply(VecCplx32& out, const VecCplx32& in);

    // Zeroes the delay lines: the next block starts a fresh stream.
    void Flush();

    int GetTapCount() const { return tapCount; }
    int GetDecimationFactor() const { return decimationFactor; }
    int GetDecimationPhase() const { return decimationPhase; }

private:
    void ReleaseResources();
    void ApplyReal(VecReal32& out, const VecReal32& in, VecReal32& delayLine);

    int tapCount = 0;
    VecReal32 taps;
    int decimationFactor = 0;
    int decimationPhase = 0;
    VecReal32 delayLineRe;  // T samples
    VecReal32 delayLineIm;  // T samples
    VecUInt8 kernelSpec;
    VecUInt8 kernelWork;
};

}  // namespace DSPL
