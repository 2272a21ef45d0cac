/*
 * Builds the window as a constant plus nbar - 1 cosines over centred sample positions. The
 * constructors and shorter SetParameters overloads fill in defaults and end in the three-argument
 * one, which records the parameters, checks them, sums the series with weights from ComputeFm and
 * hands the result to StoreShape.
 */
#include "sigcore/dsp/TaylorWindow.h"

#include <cmath>

#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/math/MathConstants.h"

namespace DSPL {

TaylorWindow::TaylorWindow(int n) { TaylorWindow::SetParameters(n); }

TaylorWindow::TaylorWindow(int n, float levelDb) { TaylorWindow::SetParameters(n, levelDb, DEFAULT_NBAR); }

TaylorWindow::TaylorWindow(int n, float levelDb, int nbar) { TaylorWindow::SetParameters(n, levelDb, nbar); }

TaylorWindow::~TaylorWindow() = default;

void TaylorWindow::SetParameters(int n) {
    SetRBWScaling(0.0f);
    TaylorWindow::SetParameters(n, DEFAULT_LEVEL_DB);
}

void TaylorWindow::SetParameters(int n, float levelDb) { TaylorWindow::SetParameters(n, levelDb, DEFAULT_NBAR); }

float TaylorWindow::ComputeFm(int nbar, float sigma2, float a, int m) {
    const auto mf = static_cast<float>(m);
    const float m2 = mf * mf;
    float num = 1.0f;
    float den = 1.0f;
    for (int j = 1; j < nbar; ++j) {
        const float jh = static_cast<float>(j) - 0.5f;
        num *= 1.0f - m2 / sigma2 / (jh * jh + a * a);
        // The factor for j = m would be 1 - m2/m2 = 0 and make the division below fail, so the
        // denominator skips it.
        if (j != m) {
            const auto jf = static_cast<float>(j);
            den *= 1.0f - m2 / (jf * jf);
        }
    }
    // Odd m gives a positive half, even m a negative one; the caller's factor of 2 cancels the
    // half.
    const float sign = m % 2 == 1 ? 0.5f : -0.5f;
    return sign * num / den;
}

void TaylorWindow::SetParameters(int n, float levelDb, int nbar) {
    // Level, nbar and the coefficients of 1.0 are stored before the checks, so a refused call
    // still leaves the window filled for the new n.
    SetShapeParameter(levelDb);
    m_nbar = nbar;
    FillCoefficients(n, 1.0f);

    // R: the sidelobe voltage ratio; A = acosh(R) / pi.
    const auto r = static_cast<float>(std::pow(10.0, static_cast<double>(levelDb) / -20.0));
    const float t = std::sqrt(r * r - 1.0f) + r;
    // Above 0 dB r is below 1 and the root is NaN; the negated comparison catches that, where t <=
    // 0 would let it pass.
    if (!(t > 0.0f)) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    const auto a = static_cast<float>(std::log(static_cast<double>(t)) / PI);
    // At -30 dB, r is about 31.6 and a about 1.32, so the limit is about 3.98: nbar 4 passes, 3 is
    // refused.
    if (static_cast<float>(nbar) < 2.0f * a * a + 0.5f) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    if (n <= 0) return;

    const float nh = static_cast<float>(nbar) - 0.5f;
    const float sigma2 = static_cast<float>(nbar * nbar) / (nh * nh + a * a);
    const auto nf = static_cast<float>(n);
    // x[i]: the sample positions, -0.5 (n-1)/n + i/n, centred on 0.
    VecReal32 x(n);
    // For n = 4 this gives -0.375, -0.125, 0.125, 0.375, symmetric about 0.
    TargetLib::VectorSlope_32f(x.DataPtr(), n, -0.5f * static_cast<float>(n - 1) / nf, 1.0f / nf);
    VecReal32 w;
    // The ones are the series' constant term; with nbar 1 no cosine is added and the shape stays
    // flat.
    w.Set(1.0f, n);
    VecReal32 term(n);
    for (int m = 1; m < nbar; ++m) {
        const float fm = ComputeFm(nbar, sigma2, a, m);
        // Scaling and cosine overwrite term, so each pass starts from a new copy of x.
        TargetLib::Copy_32f(x.DataPtr(), term.DataPtr(), n);
        TargetLib::MulC_32f_I(TWO_PI_F * static_cast<float>(m), term.DataPtr(), n);
        TargetLib::Cos_32f(term.DataPtr(), term.DataPtr(), n);
        TargetLib::MulC_32f_I(2.0f * fm, term.DataPtr(), n);
        TargetLib::Add_32f_I(term.DataPtr(), w.DataPtr(), n);
    }
    StoreShape(w);
}

Window* TaylorWindow::Clone() const { return new TaylorWindow(*this); }

}  // namespace DSPL
