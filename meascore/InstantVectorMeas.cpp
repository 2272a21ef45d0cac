/*
 * Derives phase, frequency or amplitude from a block of complex samples, leaving most of the
 * arithmetic to vector primitives. Each method overwrites the scratch vectors it uses, so no
 * result depends on an earlier call and the methods can run in any order.
 */
#include "meascore/InstantVectorMeas.h"

#include "sigcore/dsp/DSPUtils.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/math/MathUtils.h"
#include "sigcore/math/UnitConversion.h"

namespace DSPL {

namespace {

// One turn in radians, in single precision.
constexpr float TURN = 6.2831855f;

}  // namespace

InstantVectorMeas::~InstantVectorMeas() = default;

void InstantVectorMeas::Phase(VecReal32& out, const VecCplx32& in) {
    const int n = in.GetSize();
    out.Resize(n);
    TargetLib::Phase_32fc(in.GetPtr(), out.GetPtr(), n);
    UnitConversion::Rad2Deg(out);
}

void InstantVectorMeas::PhaseUnwrapped(VecReal32& out, const VecCplx32& in) {
    const int n = in.GetSize();
    m_work.Resize(n);
    TargetLib::Phase_32fc(in.GetPtr(), m_work.GetPtr(), n);
    // A step of more than half a turn between neighbours counts as a wrap.
    DSPUtils::Unwrap(out, m_work, TURN);
    // Unwrapping compares steps with TURN, which is in radians, so the change to degrees has to
    // come last.
    UnitConversion::Rad2Deg(out);
}

void InstantVectorMeas::Frequency(VecReal32& out, const VecCplx32& in, float sampleRateHz) {
    const int n = in.GetSize() - 1;
    if (n <= 0) {
        out.Resize(0);
        return;
    }
    m_prodRe.Resize(n);
    m_prodIm.Resize(n);
    const Cplx32* x = in.GetPtr();
    for (int k = 0; k < n; ++k) {
        const float a = x[k].re, b = x[k].im, c = x[k + 1].re, d = x[k + 1].im;
        // The angle of this product is the phase step, within half a turn, so no unwrapping is
        // needed. Samples 1 then j give product j, a quarter turn: 250 Hz at a 1000 Hz sample
        // rate.
        m_prodRe[k] = c * a + d * b;
        m_prodIm[k] = d * a - c * b;
    }
    MathUtils::Atan2(out, m_prodIm, m_prodRe);
    TargetLib::MulC_32f_I(sampleRateHz / TURN, out.GetPtr(), n);
}

void InstantVectorMeas::FrequencyFiltered(VecReal32& out, const VecCplx32& in, float sampleRateHz) {
    Frequency(out, in, sampleRateHz);
}

void InstantVectorMeas::Amplitude(VecReal32& out, const VecCplx32& in) {
    const int n = in.GetSize();
    m_work.Resize(n);
    TargetLib::Mag_32fc(in.GetPtr(), m_work.GetPtr(), n);
    UnitConversion::Volt2dBm(out, m_work);
}

}  // namespace DSPL
