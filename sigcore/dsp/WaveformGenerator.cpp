/*
 * Evaluates pulse shapes sample by sample and passes window and random number generation to
 * TargetLib. The sinc-based pulses first build argument vectors, send them through PulseSinc and
 * then combine the factors, often reusing out as the first factor. The Gaussian-smoothed shapes
 * use MiddleSection to find the samples worth computing, and EdgeErfs to evaluate the two
 * rectangle edges there in double precision. Nothing is kept between calls; the one value carried
 * onward is the seed a caller passes in.
 */
#include "sigcore/dsp/WaveformGenerator.h"

#include <cmath>

#include "sigcore/infra/TargetLib.h"
#include "sigcore/math/MathConstants.h"
#include "sigcore/math/MathUtils.h"

namespace DSPL {

namespace {

constexpr double SQRT2 = 1.414213562373095;

// The index range [lo, hi) of an increasing time axis that lies strictly
// between -limit and +limit: samples before lo are at or below -limit,
// samples from hi on at or above +limit.
void MiddleSection(const VecReal32& t, float limit, int& lo, int& hi) {
    // Samples equal to a limit are left out: t = -2, -1, 0, 1, 2 with limit 1 gives lo = 2, hi =
    // 3. The second scan stops at lo, so hi - lo is never negative, and it is 0 when every sample
    // lies on one side.
    const int n = t.GetSize();
    lo = 0;
    while (lo < n && t[lo] <= -limit) ++lo;
    hi = n;
    while (hi > lo && t[hi - 1] >= limit) --hi;
}

// erf((t - W/2) / divisor) and erf((t + W/2) / divisor) for the m samples
// of t from lo on, in double precision.
void EdgeErfs(const VecReal32& t, int lo, int m, double W, double divisor, VecReal64& minus, VecReal64& plus) {
    minus.Resize(m);
    plus.Resize(m);
    const double half = 0.5 * W;
    for (int i = 0; i < m; ++i) {
        const double ti = t[lo + i];
        minus[i] = (ti - half) / divisor;
        plus[i] = (ti + half) / divisor;
    }
    // The erf runs in place, replacing the arguments just written with their results.
    TargetLib::Erf_64f(minus.DataPtr(), minus.DataPtr(), m);
    TargetLib::Erf_64f(plus.DataPtr(), plus.DataPtr(), m);
}

// The series drops the x^4/120 term, which equals eps at |x| = (120 eps)^(1/4), so that is where
// the callers put theta. For eps = 9e-6 theta is about 0.181. eps must be positive: with theta = 0
// an x of 0 would take the quotient 0/0.
template <typename Vec, typename Real>
void SincOf(Vec& out, const Vec& x, Real theta) {
    const int n = x.GetSize();
    out.Resize(n);
    for (int i = 0; i < n; ++i) {
        const Real v = x[i];
        const double d = v;
        out[i] = (-theta < v && v < theta) ? static_cast<Real>(1.0 - d * d / 6.0) : static_cast<Real>(std::sin(d) / d);
    }
}

void PulseSinc(VecReal32& out, const VecReal32& x) {
    WaveformGenerator::Sinc(out, x, static_cast<float>(WaveformGenerator::PULSE_SINC_EPS));
}

}  // namespace

void WaveformGenerator::Sinc(VecReal32& out, const VecReal32& x, float eps) {
    const float theta = static_cast<float>(std::sqrt(std::sqrt(120.0 * static_cast<double>(eps))));
    SincOf(out, x, theta);
}

void WaveformGenerator::Sinc(VecReal64& out, const VecReal64& x, double eps) {
    SincOf(out, x, std::sqrt(std::sqrt(120.0 * eps)));
}

void WaveformGenerator::RaisedCosinePulse(VecReal32& out, float beta, float T, const VecReal32& t) {
    // p = (pi/4) sinc(pi u) [sinc((pi/2)(2 beta u + 1)) + sinc((pi/2)(2 beta u - 1))],
    // u = t/T: the form without the removable singularity at u = +-1/(2 beta).
    const int n = t.GetSize();
    // At u = 1/(2 beta) the argument b2 is 0 and b1 is pi, so the bracket is 1 + 0 and the pulse
    // stays finite without a special case. With beta = 0 both inner sincs are 2/pi, their sum 4/pi
    // cancels the pi/4, and plain sinc(pi u) is left.
    const float twoBeta = 2.0f * beta;
    VecReal32 a(n), b1(n), b2(n);
    for (int i = 0; i < n; ++i) {
        const float u = t[i] / T;
        a[i] = u * PI_F;
        b1[i] = (twoBeta * u + 1.0f) * (PI_F / 2.0f);
        b2[i] = (twoBeta * u - 1.0f) * (PI_F / 2.0f);
    }
    VecReal32 s1, s2;
    // out holds the first factor until the final loop multiplies the bracket into it.
    PulseSinc(out, a);
    PulseSinc(s1, b1);
    PulseSinc(s2, b2);
    for (int i = 0; i < n; ++i) out[i] = out[i] * (s1[i] + s2[i]) * (PI_F / 4.0f);
}

void WaveformGenerator::RootRaisedCosinePulse(VecReal32& out, float beta, float T, const VecReal32& t) {
    // p = [(1 - beta) sinc(pi (1 - beta) u)
    //      + beta (cos(pi (u + 1/4)) sinc(pi (beta u + 1/4)) + cos(pi (u - 1/4)) sinc(pi (beta u - 1/4)))] / sqrt(T)
    const int n = t.GetSize();
    // At u = 0 each cosine-sinc product is 0.7071 * 0.9003 = 2/pi, which gives the 4 beta/pi part
    // of p(0). At u = 1/(4 beta) sincArgM is 0 and Sinc returns 1, so this point needs no branch
    // either.
    const float oneMinusBeta = 1.0f - beta;
    VecReal32 main(n), cosArgP(n), cosArgM(n), sincArgP(n), sincArgM(n);
    for (int i = 0; i < n; ++i) {
        const float u = t[i] / T;
        main[i] = PI_F * oneMinusBeta * u;
        cosArgP[i] = PI_F * (u + 0.25f);
        cosArgM[i] = PI_F * (u - 0.25f);
        sincArgP[i] = PI_F * (beta * u + 0.25f);
        sincArgM[i] = PI_F * (beta * u - 0.25f);
    }
    VecReal32 cosP, cosM, sincP, sincM;
    PulseSinc(out, main);
    MathUtils::Cos(cosP, cosArgP);
    MathUtils::Cos(cosM, cosArgM);
    PulseSinc(sincP, sincArgP);
    PulseSinc(sincM, sincArgM);
    const float invT = 1.0f / T;
    // T must be positive, as the square root of a negative 1/T is NaN. T = 4 gives a scale of 0.5.
    const float scale = static_cast<float>(std::sqrt(static_cast<double>(invT)));
    for (int i = 0; i < n; ++i)
        out[i] = (oneMinusBeta * out[i] + beta * (cosP[i] * sincP[i] + cosM[i] * sincM[i])) * scale;
}

void WaveformGenerator::GaussianPulse(VecReal32& out, float B, const VecReal32& t) {
    constexpr double TWO_PI_OVER_LN2 = 9.064720283654392;
    constexpr double PI_SQR = 9.869604401089358;
    constexpr double LN2 = 0.693147180559945;
    const int n = t.GetSize();
    out.Resize(n);
    const double b = B;
    // The constants that do not depend on t are worked out once: B = 1 gives a peak of about 3.011
    // and a rate of about 28.48. The sign of t drops out because it is squared.
    const double peak = b * std::sqrt(TWO_PI_OVER_LN2);
    const double rate = 2.0 * PI_SQR * b * b / LN2;
    for (int i = 0; i < n; ++i) {
        const double ti = t[i];
        out[i] = static_cast<float>(peak * std::exp(-rate * ti * ti));
    }
}

void WaveformGenerator::SincPulse(VecReal32& out, float B, const VecReal32& t) {
    const int n = t.GetSize();
    VecReal32 arg(n);
    // The zeros fall at multiples of 1/(2B): with B = 0.5, w is pi and the pulse is zero at every
    // whole t except 0.
    const float w = 2.0f * PI_F * B;
    for (int i = 0; i < n; ++i) arg[i] = w * t[i];
    PulseSinc(out, arg);
    TargetLib::MulC_32f_I(2.0f * B, out.DataPtr(), n);
}

void WaveformGenerator::ConvGauss(VecReal32& out, float W, float b, const VecReal32& t) {
    const int n = t.GetSize();
    out.Resize(n);
    // Clearing first gives the samples outside the middle section their value. It also means out
    // and t must be different vectors, since t is read afterwards.
    out.SetZero();
    int lo = 0, hi = 0;
    MiddleSection(t, W * b * 20.0f, lo, hi);
    const int m = hi - lo;
    if (m <= 0) return;
    VecReal64 zMinus, zPlus;
    EdgeErfs(t, lo, m, W, SQRT2 * (static_cast<double>(b) * W), zMinus, zPlus);
    // Well inside a wide rectangle the erfs are near +1 and -1, so their difference of 2 times
    // 1/(2W) gives the height 1/W.
    const float height = 1.0f / (2.0f * W);
    for (int i = 0; i < m; ++i) out[lo + i] = static_cast<float>((zPlus[i] - zMinus[i]) * height);
}

void WaveformGenerator::IntegralConvGauss(VecReal32& out, float W, float b, const VecReal32& t) {
    const int n = t.GetSize();
    out.Resize(n);
    int lo = 0, hi = 0;
    MiddleSection(t, W * b * 10.0f, lo, hi);
    // The samples outside the middle section are filled before the early return, so out is
    // complete even when no sample needs the erf.
    for (int i = 0; i < lo; ++i) out[i] = 0.0f;
    for (int i = hi; i < n; ++i) out[i] = 1.0f;
    const int m = hi - lo;
    if (m <= 0) return;
    const double sigma = static_cast<double>(b) * W;
    const double divisor = static_cast<float>(SQRT2) * b * W;
    const double twoSigmaSqr = 2.0 * sigma * sigma;
    const double half = 0.5 * W;
    // This is sigma / (W sqrt(2 pi)); with sigma = b W the width cancels.
    const double tailWeight = static_cast<float>(b / std::sqrt(2.0 * 3.141592653589793));
    VecReal64 erfMinus, erfPlus;
    EdgeErfs(t, lo, m, W, divisor, erfMinus, erfPlus);
    for (int i = 0; i < m; ++i) {
        const double ti = t[lo + i];
        const double xPlus = ti + half;
        const double xMinus = ti - half;
        const double ePlus = std::exp(-xPlus * xPlus / twoSigmaSqr);
        const double eMinus = std::exp(-xMinus * xMinus / twoSigmaSqr);
        // At t = 0 the erfs are -E and +E and the exponentials are equal, so p = 0.5 (1 - E) +
        // 0.25 * 2E = 0.5. Far to the right both erfs are 1 and p is 1; far to the left both are
        // -1 and p is 0.
        const double p = 0.5 * (1.0 + erfMinus[i]) + 0.5 * (ti / W + 0.5) * (erfPlus[i] - erfMinus[i]) +
                         tailWeight * (ePlus - eMinus);
        out[lo + i] = static_cast<float>(p);
    }
}

void WaveformGenerator::IntegralConvRect(VecReal32& out, float W, const VecReal32& t) {
    const int n = t.GetSize();
    out.Resize(n);
    int lo = 0, hi = 0;
    // Samples exactly on an edge fall into the constant parts, where the ramp would give the same
    // 0 or 1. Between them, W = 2 and t = 0.5 give 0.75.
    MiddleSection(t, W / 2.0f, lo, hi);
    for (int i = 0; i < lo; ++i) out[i] = 0.0f;
    for (int i = hi; i < n; ++i) out[i] = 1.0f;
    for (int i = lo; i < hi; ++i) out[i] = t[i] / W + 0.5f;
}

void WaveformGenerator::KaiserWindow(VecReal32& out, int n, float beta) {
    out.Resize(n);
    TargetLib::GenKaiserWin_32f(out.DataPtr(), n, beta);
}

void WaveformGenerator::KaiserWindow(VecReal64& out, int n, float beta) {
    out.Resize(n);
    TargetLib::GenKaiserWin_64f(out.DataPtr(), n, beta);
}

void WaveformGenerator::RandUniform(VecReal32& out, int n, float low, float high) {
    // The local copy takes the advance of the seed, so the next call starts from FIXED_SEED again.
    // Callers that need differing blocks must use the overload with a seed and keep passing the
    // same variable.
    unsigned int seed = FIXED_SEED;
    RandUniform(out, n, low, high, seed);
}

void WaveformGenerator::RandGauss(VecReal32& out, int n, float mean, float sigma) {
    unsigned int seed = FIXED_SEED;
    RandGauss(out, n, mean, sigma, seed);
}

void WaveformGenerator::RandUniform(VecReal32& out, int n, float low, float high, unsigned int& seed) {
    out.Resize(n);
    TargetLib::RandUniform_Direct_32f(out.DataPtr(), n, low, high, &seed);
}

void WaveformGenerator::RandGauss(VecReal32& out, int n, float mean, float sigma, unsigned int& seed) {
    out.Resize(n);
    TargetLib::RandGauss_Direct_32f(out.DataPtr(), n, mean, sigma, &seed);
}

}  // namespace DSPL
