#pragma once
// Per-sample quantities of a block of complex baseband samples: phase,
// unwrapped phase, instantaneous frequency and amplitude, for the
// time-domain views of a client (reached through the managed binding).
//
// Every operation takes the result first and the block second and sizes the
// result itself.  The work vectors keep their capacity between calls; one
// thread at a time per object.
#include "meascore/MeasCoreExport.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecReal32.h"

namespace DSPL {

class MEASCORE_EXPORT InstantVectorMeas {
public:
    InstantVectorMeas() = default;
    InstantVectorMeas(const InstantVectorMeas&) = default;
    InstantVectorMeas& operator=(const InstantVectorMeas&) = default;
    virtual ~InstantVectorMeas();

    // Phase of every sample, degrees in -180 .. +180.
    void Phase(VecReal32& out, const VecCplx32& in);
    // The phase unwrapped along the block (steps of more than half a turn
    // between neighbours count as a wrap), degrees.
    void PhaseUnwrapped(VecReal32& out, const VecCplx32& in);
    // Frequency between neighbouring samples, hertz (sampleRateHz: the
    // block's sample rate): N - 1 values for N samples, none for N < 2.
    void Frequency(VecReal32& out, const VecCplx32& in, float sampleRateHz);
    // The same computation and result as Frequency.
    void FrequencyFiltered(VecReal32& out, const VecCplx32& in, float sampleRateHz);
    // Amplitude of every sample in dBm, each sample an RMS voltage across
    // 50 ohms.
    void Amplitude(VecReal32& out, const VecCplx32& in);

private:
    VecReal32 m_work;     // phase or magnitude
    VecReal32 m_prodRe;   // x[k+1] * conj(x[k]), real parts
    VecReal32 m_prodIm;   // and imaginary parts
};

}  // namespace DSPL
