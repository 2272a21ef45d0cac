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

// Folds the real cepstrum c of n points onto its causal part: w[0] = c[0],
// w[k] = 2 c[k] for 0 < k < n/2, w[n/2] = c[n/2] (also for odd n), zeros above.
template <typename Vec>
void FoldCepstrum(Vec& w, const Vec& c) {
    const int n = c.GetSize();
    const int half = n / 2;
    w.Resize(n);
    w.SetZero();
    w[0] = c[0];
    CopyDoubled(c.GetPtr(1), w.GetPtr(1), half - 1);
    w[half] = c[half];
}

}  // namespace

MinimumPhase::~MinimumPhase() = default;

void MinimumPhase::Apply(VecReal64& phase, const VecCplx64& logMag) {
    // Only the real parts enter: the complex work vector gets zero
    // imaginary parts.
    const int n = logMag.GetSize();
    m_logMag64.Resize(n);
    TargetLib::Real_64fc(logMag.GetPtr(), m_logMag64.GetPtr(), n);
    m_logMagCplx64.Import(m_logMag64);
    FromLogMagnitude(phase);
}

void MinimumPhase::Apply(VecReal64& phase, const VecReal64& linearMag) {
    MathUtils::Ln(m_logMag64, linearMag, MathUtils::Log0CheckOff);
    m_logMagCplx64.Import(m_logMag64);
    FromLogMagnitude(phase);
}

void MinimumPhase::Apply(VecReal32& phase, const VecCplx32& logMag) {
    const int n = logMag.GetSize();
    m_logMag32.Resize(n);
    TargetLib::Real_32fc(logMag.GetPtr(), m_logMag32.GetPtr(), n);
    m_logMagCplx32.Import(m_logMag32);
    FromLogMagnitude(phase);
}

void MinimumPhase::Apply(VecReal32& phase, const VecReal32& linearMag) {
    MathUtils::Ln(m_logMag32, linearMag, MathUtils::Log0CheckOff);
    m_logMagCplx32.Import(m_logMag32);
    FromLogMagnitude(phase);
}

void MinimumPhase::FromLogMagnitude(VecReal64& phase) {
    const int n = m_logMagCplx64.GetSize();
    if (n == 0) {
        phase.Resize(0);
        return;
    }
    m_ft.Inverse(m_cepstrum64, m_logMagCplx64);
    FoldCepstrum(m_folded64, m_cepstrum64);
    m_ft.Forward(m_spectrum64, m_folded64);
    phase.Resize(n);
    TargetLib::Imag_64fc(m_spectrum64.GetPtr(), phase.GetPtr(), n);
}

void MinimumPhase::FromLogMagnitude(VecReal32& phase) {
    const int n = m_logMagCplx32.GetSize();
    if (n == 0) {
        phase.Resize(0);
        return;
    }
    m_ft.Inverse(m_cepstrum32, m_logMagCplx32);
    FoldCepstrum(m_folded32, m_cepstrum32);
    m_ft.Forward(m_spectrum32, m_folded32);
    phase.Resize(n);
    TargetLib::Imag_32fc(m_spectrum32.GetPtr(), phase.GetPtr(), n);
}

}  // namespace DSPL
