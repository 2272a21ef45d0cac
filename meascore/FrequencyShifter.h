#pragma once
// Block frequency shifter of the measurement library: multiplies samples by
// a complex oscillator, dst[i] = magnitude * src[i] * e^(j(2 pi freq i +
// phase)), and leaves the phase where the next block of the same stream
// continues.  The digital source and the digital zoom mix their blocks with
// it before decimating.
//
// The oscillator keeps double precision where it matters: a table of
// e^(j 2 pi freq k) for one stretch of samples is made in double precision
// (the tone primitive) whenever the frequency changes, and every stretch
// starts from the exact phase carried in double precision, so neither the
// frequency nor the phase drifts however long the stream.  Each sample then
// costs two single-precision complex products (table entry, start phasor),
// with an error of a few units in the last place.  Scratch and table are
// kept by the object: blocks allocate nothing once the frequency is set.
// One thread at a time.
#include "sigcore/infra/Cplx.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecCplx64.h"

namespace DSPL {

class FrequencyShifter {
public:
    FrequencyShifter() = default;

    // Complex samples: src [size n], dst [size n] (may be src).  freq in
    // cycles per sample; *phase in radians, read at the start and left at
    // the phase of the sample after the block, in [0, 2 pi).
    void Apply(Cplx32* dst, const Cplx32* src, int n, double freq, double magnitude, double* phase);
    // Real samples, taken as complex samples with zero imaginary parts.
    void Apply(Cplx32* dst, const float* src, int n, double freq, double magnitude, double* phase);

private:
    // Makes the table for freq and magnitude unless it is made already.
    void Prepare(double freq, double magnitude);
    // The phasor e^(j phase) of a stretch's first sample, then the phase
    // moved on by len samples.
    Cplx32 StartOfStretch(double* phase, int len) const;

    double tableFreq = 0.0;       // cycles per sample, reduced into [0, 1)
    double tableMagnitude = 0.0;  // 0: no table yet
    VecCplx32 table;              // magnitude * e^(j 2 pi freq k), k < stretch
};

}  // namespace DSPL
