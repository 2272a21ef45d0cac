/*
 * Rotates complex phasors back to a common reference in two stages: first by the phase a tone
 * gains over elapsed time, then by division by a stored unit phasor. Both constructors go through
 * InitParam, so the adjusting methods can rely on a finite frequency and a nonzero reference. They
 * change no state and may be called in any order.
 */
#include "meascore/PhasorAdjust.h"

#include <cmath>
#include <numbers>

#include "sigcore/infra/Complex.h"
#include "sigcore/infra/DSPLException.h"

namespace DSPL {

PhasorAdjust::PhasorAdjust(std::int64_t referenceTime, Cplx64 referencePhasor, double frequency) {
    InitParam(referenceTime, referencePhasor, frequency);
}

PhasorAdjust::PhasorAdjust(std::int64_t referenceTime, Cplx32 referencePhasor, double frequency) {
    InitParam(referenceTime, Complex::ToCplx64(referencePhasor), frequency);
}

void PhasorAdjust::InitParam(std::int64_t referenceTime, Cplx64 referencePhasor, double frequency) {
    const double mag = std::hypot(referencePhasor.re, referencePhasor.im);
    // The division by mag below needs a nonzero finite value. Both checks come before the first
    // member is written.
    if (!(mag > 0.0) || !std::isfinite(mag))
        throw DSPLException(DSPL_ERR_INVALID_PARAMETER, "invalid reference phasor", __FILE__, __LINE__);
    if (!std::isfinite(frequency))
        throw DSPLException(DSPL_ERR_INVALID_PARAMETER, "invalid frequency", __FILE__, __LINE__);
    m_referenceTime = referenceTime;
    m_frequency = frequency;
    // For example 3 + 4j has magnitude 5 and is stored as 0.6 + 0.8j.
    m_referencePhasor = {referencePhasor.re / mag, referencePhasor.im / mag};
}

Cplx64 PhasorAdjust::AdjustPhasorByCrossoverDeltaTime(std::int64_t t, const Cplx64& p) const {
    // The difference wraps as the time stamps' own counter does, without
    // signed overflow.
    const auto delta = static_cast<std::int64_t>(static_cast<std::uint64_t>(t) -
                                                 static_cast<std::uint64_t>(m_referenceTime));
    // The minus sign turns the phasor back: with frequency 0.25 and delta 1, theta is -pi/2 and p
    // = 1 becomes -j.
    const double theta = -static_cast<double>(delta) * 2.0 * std::numbers::pi * m_frequency;
    const double eRe = std::cos(theta);
    const double eIm = std::sin(theta);
    return {p.re * eRe - p.im * eIm, p.im * eRe + p.re * eIm};
}

Cplx64 PhasorAdjust::AdjustPhasorByCrossoverPhase(const Cplx64& q) const {
    const Cplx64 u = m_referencePhasor;
    // Division is done as multiplication by the conjugate. The stored phasor has magnitude 1 only
    // up to rounding, and dividing by mag2 takes out that remainder. With u = 0.6 + 0.8j, q = j
    // gives 0.8 + 0.6j.
    const double mag2 = u.re * u.re + u.im * u.im;
    return {(q.re * u.re + q.im * u.im) / mag2, (q.im * u.re - q.re * u.im) / mag2};
}

Cplx64 PhasorAdjust::AdjustPhaseAll(std::int64_t t, const Cplx64& p) const {
    return AdjustPhasorByCrossoverPhase(AdjustPhasorByCrossoverDeltaTime(t, p));
}

Cplx32 PhasorAdjust::AdjustPhasorByCrossoverDeltaTime(std::int64_t t, const Cplx32& p) const {
    return Complex::ToCplx32(AdjustPhasorByCrossoverDeltaTime(t, Complex::ToCplx64(p)));
}

Cplx32 PhasorAdjust::AdjustPhasorByCrossoverPhase(const Cplx32& p) const {
    return Complex::ToCplx32(AdjustPhasorByCrossoverPhase(Complex::ToCplx64(p)));
}

Cplx32 PhasorAdjust::AdjustPhaseAll(std::int64_t t, const Cplx32& p) const {
    return Complex::ToCplx32(AdjustPhaseAll(t, Complex::ToCplx64(p)));
}

}  // namespace DSPL
