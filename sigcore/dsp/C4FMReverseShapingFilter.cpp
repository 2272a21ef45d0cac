#include "sigcore/dsp/C4FMReverseShapingFilter.h"

#include <cmath>

#include "sigcore/dsp/FFT.h"

namespace DSPL {

namespace {

// The largest FFT order the transforms take.
constexpr int MAX_ORDER = 30;

}  // namespace

C4FMReverseShapingFilter::C4FMReverseShapingFilter() { type = FirC4FMReverseShaping; }

C4FMReverseShapingFilter::~C4FMReverseShapingFilter() = default;

int C4FMReverseShapingFilter::GetRecommendedTapSize(float fs, float rs, float) {
    const float q = std::trunc(20.0f * fs / rs);
    long long p = 2;
    while (p < q && p < (1LL << MAX_ORDER)) p *= 2;
    return static_cast<int>(p - 1);
}

void C4FMReverseShapingFilter::SetParameters(float fs, float rs, float, int nofTaps) {
    samplingRate = fs;
    symbolRate = rs;
    const int n = nofTaps > 0 ? nofTaps : 0;
    const float T = 1.0f / rs;
    const float ts = 1.0f / fs;

    // FFT grid: the smallest power of two not below N, at least 2.
    int order = 1;
    while ((1 << order) < n && order < MAX_ORDER) ++order;
    const int e = 1 << order;

    // The response m * sin(x)/x, x = pi f / Rs, on the bins below the symbol
    // rate, and zero from it up (the grid spacing is expressed against the
    // 4800 symbols/s of the standard; the constant cancels).
    const float m = T / ts;
    VecCplx32 spectrum(e);
    spectrum[0] = {m, 0.0f};
    const double binSpacing = static_cast<double>(m) * 4800.0 / e;
    double f = 0.0;
    for (int i = 1; i < e / 2; ++i) {
        f += binSpacing;
        if (f >= 4800.0) break;
        const double x = f * 3.141592653589793 / 4800.0;
        const float v = static_cast<float>(m * std::sin(x) / x);
        spectrum[i] = {v, 0.0f};
        spectrum[e - i] = {v, 0.0f};
    }

    VecCplx32 impulse;
    FFT(order, false).Inverse(impulse, spectrum);

    // Centre the response on tap c; the fill stops one tap short of each end.
    taps.Resize(n);
    taps.SetZero();
    const int c = (n - 1) / 2;
    const float w = static_cast<float>(std::trunc(static_cast<double>(m) + 0.5));
    if (n > 0) taps[c] = impulse[0].re / w;
    for (int j = 1; j < c; ++j) {
        taps[c + j] = impulse[j].re / w;
        taps[c - j] = impulse[e - j].re / w;
    }
    SetDesignedLength(nofTaps);
}

}  // namespace DSPL
