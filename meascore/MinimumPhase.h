#pragma once
// Phase response of the minimum-phase system that has a given magnitude
// response, by the real-cepstrum (homomorphic) method.  The channel
// corrections of both device families build their equalising filters with
// it: they pass the natural-log magnitude laid out over a full circle of
// frequency bins (mirrored about the middle) and keep the first half of the
// phase.
//
// Work vectors and the transform set-ups are kept from call to call, so
// repeated calls of one length allocate nothing.  One thread at a time per
// object.
#include "meascore/MeasCoreExport.h"
#include "sigcore/dsp/FT.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"

namespace DSPL {

class MEASCORE_EXPORT MinimumPhase {
public:
    MinimumPhase() = default;
    // The copy gets the work vectors and a transform object of its own with
    // an empty set-up cache.
    MinimumPhase(const MinimumPhase&) = default;
    MinimumPhase& operator=(const MinimumPhase&) = default;
    virtual ~MinimumPhase();

    // phase: N values, radians.  logMag: natural-log magnitude of N bins
    // (only the real parts are read).  An empty input gives an empty phase.
    void Apply(VecReal64& phase, const VecCplx64& logMag);
    // linearMag: linear magnitude of N bins; its natural logarithm is taken
    // first (a zero bin gives non-finite phases).
    void Apply(VecReal64& phase, const VecReal64& linearMag);
    // The same in single precision.
    void Apply(VecReal32& phase, const VecCplx32& logMag);
    void Apply(VecReal32& phase, const VecReal32& linearMag);

private:
    FT m_ft;  // forward unscaled, inverse scaled by 1/N
    VecReal64 m_logMag64;
    VecCplx64 m_logMagCplx64;
    VecReal64 m_cepstrum64;
    VecReal64 m_folded64;
    VecCplx64 m_spectrum64;
    VecReal32 m_logMag32;
    VecCplx32 m_logMagCplx32;
    VecReal32 m_cepstrum32;
    VecReal32 m_folded32;
    VecCplx32 m_spectrum32;
};

}  // namespace DSPL
