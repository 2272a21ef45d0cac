#pragma once
// Refers phasors measured at different times to one reference: removes the
// phase that a tone of known frequency advances between the reference
// (crossover) time and the time of measurement, and divides out the phase of
// a reference phasor.  Every computation runs in double precision; the
// single-precision forms round only their result.
#include <cstdint>

#include "meascore/MeasCoreExport.h"
#include "sigcore/infra/Cplx.h"

namespace DSPL {

class MEASCORE_EXPORT PhasorAdjust {
public:
    // referenceTime: time stamp t0; referencePhasor: stored scaled to
    // magnitude 1; frequency: cycles per time-stamp unit.  A reference
    // phasor of magnitude 0 (or not finite) and a frequency that is not
    // finite raise DSPLException 10002: every adjustment would be
    // non-finite.
    PhasorAdjust(std::int64_t referenceTime, Cplx64 referencePhasor, double frequency);
    PhasorAdjust(std::int64_t referenceTime, Cplx32 referencePhasor, double frequency);
    PhasorAdjust(const PhasorAdjust&) = default;
    PhasorAdjust& operator=(const PhasorAdjust&) = default;
    ~PhasorAdjust() = default;

    // p * e^(-j 2 pi f (t - t0)); t - t0 is the wrapping 64-bit difference.
    Cplx64 AdjustPhasorByCrossoverDeltaTime(std::int64_t t, const Cplx64& p) const;
    Cplx32 AdjustPhasorByCrossoverDeltaTime(std::int64_t t, const Cplx32& p) const;
    // p / u, u the stored unit reference phasor.
    Cplx64 AdjustPhasorByCrossoverPhase(const Cplx64& p) const;
    Cplx32 AdjustPhasorByCrossoverPhase(const Cplx32& p) const;
    // (p * e^(-j 2 pi f (t - t0))) / u.
    Cplx64 AdjustPhaseAll(std::int64_t t, const Cplx64& p) const;
    Cplx32 AdjustPhaseAll(std::int64_t t, const Cplx32& p) const;

    double GetFrequency() const { return m_frequency; }
    Cplx64 GetReferencePhasor() const { return m_referencePhasor; }
    std::int64_t GetReferenceTime() const { return m_referenceTime; }

private:
    void InitParam(std::int64_t referenceTime, Cplx64 referencePhasor, double frequency);

    double m_frequency;
    Cplx64 m_referencePhasor;  // magnitude 1
    std::int64_t m_referenceTime;
};

}  // namespace DSPL
