#include "meascore/MinimumPhase.h"

#include "sigcore/infra/TargetLib.h"
#include "sigcore/math/MathUtils.h"

namespace DSPL {

namespace {

// out[k] = 2 in[k], k < n.
void CopyDoubled(const double* in, double* out, int n) {
    TargetLib::Copy_64f(in, out, n);
    TargetLib::MulC_64f_I(2.0, out, n);
}
void CopyDoubled(const float* in, float* out, int n) {
    TargetLib::Copy_32f(in, out, n);
    TargetLib::MulC_32f_I(2.0f, out, n);
}

// The work vectors of one precision.
template <typename VecR, typename VecC>
struct Work {
    VecR& logMag;
    VecC& logMagCplx;
    VecR& cepstrum;
    VecR& folded;
    VecC& spectrum;
};

// The cepstrum steps on the log magnitude in w.logMagCplx (N bins):
// c = inverse transform (scaled by 1/N); fold onto the causal part, w[0] =
// c[0], w[k] = 2 c[k] for 0 < k < N/2, w[N/2] = c[N/2] (also for odd N),
// zeros above; phase = imaginary parts of the forward transform of w.
template <typename VecR, typename VecC>
void PhaseFromLogMagnitude(FT& ft, VecR& phase, Work<VecR, VecC> w) {
    const int n = w.logMagCplx.GetSize();
    if (n == 0) {
        phase.Resize(0);
        return;
    }
    ft.Inverse(w.cepstrum, w.logMagCplx);
    const int half = n / 2;
    w.folded.Resize(n);
    w.folded.SetZero();
    w.folded[0] = w.cepstrum[0];
    CopyDoubled(w.cepstrum.GetPtr(1), w.folded.GetPtr(1), half - 1);
    w.folded[half] = w.cepstrum[half];
    ft.Forward(w.spectrum, w.folded);
    w.spectrum.GetImag(phase);
}

// Only the real parts of a log magnitude enter: the complex work vector gets
// zero imaginary parts.
template <typename VecR, typename VecC>
void FromLog(FT& ft, VecR& phase, const VecC& logMag, Work<VecR, VecC> w) {
    logMag.GetReal(w.logMag);
    w.logMagCplx.Import(w.logMag);
    PhaseFromLogMagnitude(ft, phase, w);
}

template <typename VecR, typename VecC>
void FromLinear(FT& ft, VecR& phase, const VecR& linearMag, Work<VecR, VecC> w) {
    MathUtils::Ln(w.logMag, linearMag, MathUtils::Log0CheckOff);
    w.logMagCplx.Import(w.logMag);
    PhaseFromLogMagnitude(ft, phase, w);
}

}  // namespace

MinimumPhase::~MinimumPhase() = default;

void MinimumPhase::Apply(VecReal64& phase, const VecCplx64& logMag) {
    FromLog(m_ft, phase, logMag,
            Work<VecReal64, VecCplx64>{m_logMag64, m_logMagCplx64, m_cepstrum64, m_folded64, m_spectrum64});
}

void MinimumPhase::Apply(VecReal64& phase, const VecReal64& linearMag) {
    FromLinear(m_ft, phase, linearMag,
               Work<VecReal64, VecCplx64>{m_logMag64, m_logMagCplx64, m_cepstrum64, m_folded64, m_spectrum64});
}

void MinimumPhase::Apply(VecReal32& phase, const VecCplx32& logMag) {
    FromLog(m_ft, phase, logMag,
            Work<VecReal32, VecCplx32>{m_logMag32, m_logMagCplx32, m_cepstrum32, m_folded32, m_spectrum32});
}

void MinimumPhase::Apply(VecReal32& phase, const VecReal32& linearMag) {
    FromLinear(m_ft, phase, linearMag,
               Work<VecReal32, VecCplx32>{m_logMag32, m_logMagCplx32, m_cepstrum32, m_folded32, m_spectrum32});
}

}  // namespace DSPL
