/*
 * Designs complex FIR taps from a stored prototype and a pair of rates. SetUserTaps and
 * SetParameters each record their half, and whichever comes second runs Resample, which finds the
 * centroid, walks outwards from it and copies or interpolates one value per output tap. The flags
 * userTapsSet and parametersSet decide whether a design can run. GetRecommendedTapSize also goes
 * through SetParameters, so with a prototype set, asking for the size changes the stored rates and
 * possibly the taps.
 */
#include "sigcore/dsp/UserDefinedFilter.h"

#include <algorithm>
#include <cmath>

#include "sigcore/infra/DSPLException.h"

namespace DSPL {

namespace {

// Tap counts beyond this come only from rates of (nearly) zero: the vectors
// could not hold them.
constexpr double MAX_TAPS = 1e9;

}  // namespace

// NaN fails the comparison too and takes the fallback. The fallback is far from the long long
// limits, so Interpolate can add and subtract its 200-tap margin without overflow.
long long UserDefinedFilter::NearestIndex(double f) {
    // Positions that are not finite or lie far outside any vector map to an
    // index outside every prototype.
    return std::fabs(f) < 1e15 ? std::llround(f) : -(1LL << 52);
}

UserDefinedFilter::UserDefinedFilter() : UserDefinedFilter(FirUserDefined) {}

UserDefinedFilter::UserDefinedFilter(FIRFilterTypeTag tag) { type = tag; }

UserDefinedFilter::~UserDefinedFilter() = default;

int UserDefinedFilter::GetRecommendedTapSize(float fs, float rs, float) {
    if (!userTapsSet) return 1023;
    SetParameters(fs, rs, 0.0f, 0);
    return tapCount;
}

void UserDefinedFilter::SetParameters(float fs, float rs, float, int nofTaps) {
    if (userTapsSet) {
        // Unchanged rates keep the taps in force, including an earlier length change. A later N
        // therefore works on those taps: cutting 101 to 51 and then asking for 101 pads with zeros
        // and does not bring back the cut taps.
        if (!parametersSet || fs != samplingRate || rs != symbolRate) {
            Resample(complexTaps, fs / rs);
            tapCount = complexTaps.GetSize();
        }
        if (nofTaps > 0 && nofTaps != tapCount) {
            ResizeTaps(nofTaps);
            tapCount = nofTaps;
        }
        delay = static_cast<float>((tapCount - 1) / 2);
    }
    // The rates are stored only after the design, so when Resample throws the old ones remain and
    // the next call with the new rates tries again.
    samplingRate = fs;
    symbolRate = rs;
    parametersSet = true;
}

void UserDefinedFilter::SetUserTaps(const VecCplx32& taps, float tapsPerSymbol) {
    prototype = taps;
    tapRate = tapsPerSymbol;
    complexMark = true;
    if (parametersSet) Redesign();
    userTapsSet = true;
}

void UserDefinedFilter::SetUserTaps(const VecReal32& taps, float tapsPerSymbol) {
    SetUserTaps(VecCplx32(taps), tapsPerSymbol);
}

void UserDefinedFilter::Clear() {
    userTapsSet = false;
    parametersSet = false;
}

void UserDefinedFilter::Redesign() {
    Resample(complexTaps, samplingRate / symbolRate);
    tapCount = complexTaps.GetSize();
    delay = static_cast<float>((tapCount - 1) / 2);
}

// Mean index weighted by squared magnitude: taps 1, 2 have energies 1, 4 and give (0*1 + 1*4) / 5
// = 0.8.
double UserDefinedFilter::Centroid() const {
    const int n = prototype.GetSize();
    double moment = 0.0, energy = 0.0;
    for (int k = 0; k < n; ++k) {
        const double re = prototype[k].re, im = prototype[k].im;
        const double e = re * re + im * im;
        moment += k * e;
        energy += e;
    }
    return (n > 0 && energy > 0.0) ? moment / energy : 0.5 * (n - 1);
}

Cplx32 UserDefinedFilter::Interpolate(double f, long long i0, double pi) const {
    const long long n = prototype.GetSize();
    // Clipping to the prototype treats taps outside it as zero; an i0 far outside leaves an empty
    // loop and a zero result.
    const long long first = std::max(0LL, i0 - 200);
    const long long end = std::min(n, i0 + 201);
    Cplx32 sum{0.0f, 0.0f};
    for (long long k = first; k < end; ++k) {
        const double x = pi * (static_cast<double>(k) - f);
        const float sinc = x == 0.0 ? 1.0f : static_cast<float>(std::sin(x) / x);
        const Cplx32 p = prototype[static_cast<int>(k)];
        sum.re += p.re * sinc;
        sum.im += p.im * sinc;
    }
    return sum;
}

void UserDefinedFilter::Resample(VecCplx32& out, float ro) const {
    const int n = prototype.GetSize();
    const double step = static_cast<float>(tapRate / ro);  // prototype taps per output tap
    const double d = Centroid();
    // Whole steps from the centroid to the farther end. The count is odd, with one extra tap on
    // each side: 5 symmetric taps (d = 2) and step 2 give reach 1 and m = 5, at positions 6, 4, 2,
    // 0, -2.
    const double reach = std::trunc(std::max(d, n - 1 - d) / step);
    // Written as a negated comparison so that a NaN reach is rejected as well, before the
    // conversion to int.
    if (!(std::fabs(reach) < MAX_TAPS)) DSPL_THROW(DSPL_ERR_MEMORY_ALLOCATION);
    const int m = 2 * static_cast<int>(reach) + 3;
    out.Resize(m);
    const double pi = 3.1415927f;
    const int centre = (m - 1) / 2;
    for (int j = 0; j < m; ++j) {
        const double f = d - (j - centre) * step;
        const long long i0 = NearestIndex(f);
        // A position within 0.001 of a prototype tap takes that tap directly instead of summing up
        // to 401 products.
        const Cplx32 v = (i0 >= 0 && i0 < n && std::fabs(f - static_cast<double>(i0)) < 0.001)
                             ? prototype[static_cast<int>(i0)]
                             : Interpolate(f, i0, pi);
        out[j] = {v.re / ro, v.im / ro};
    }
}

void UserDefinedFilter::ResizeTaps(int n) { ResizeCentred(n, Cplx32{0.0f, 0.0f}); }

// An odd difference puts the extra tap at the back: 5 to 8 pads 1 in front and 2 behind, 8 to 5
// drops 1 in front and 2 behind.
void UserDefinedFilter::ResizeCentred(int n, Cplx32 tail) {
    const VecCplx32 old = complexTaps;
    const int nOld = old.GetSize();
    complexTaps.Resize(n);
    if (n >= nOld) {
        const int front = (n - nOld) / 2;
        for (int i = 0; i < front; ++i) complexTaps[i] = {0.0f, 0.0f};
        for (int i = 0; i < nOld; ++i) complexTaps[front + i] = old[i];
        for (int i = front + nOld; i < n; ++i) complexTaps[i] = tail;
    } else {
        const int first = (nOld - n) / 2;
        for (int i = 0; i < n; ++i) complexTaps[i] = old[first + i];
    }
}

}  // namespace DSPL
