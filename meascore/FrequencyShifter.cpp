/*
 * Mixes a block in stretches of up to 2048 samples. Both Apply overloads first call Prepare, which
 * rebuilds the shared oscillator table only when the reduced frequency or the magnitude changes.
 * StartOfStretch then supplies a phasor per stretch and advances the caller's phase, so
 * consecutive blocks join without a phase step.
 */
#include "meascore/FrequencyShifter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "sigcore/infra/TargetLib.h"

namespace DSPL {

namespace {

// Samples per stretch: the stretch of the output and the table stay in the
// first-level cache between the products.
constexpr int STRETCH = 2048;
constexpr double TWO_PI = 2.0 * std::numbers::pi;

// x reduced into [0, period).
double Reduce(double x, double period) {
    // fmod keeps the sign of x, so -0.25 with period 1 becomes 0.75. A tiny negative remainder can
    // round up to the period itself when it is added, and the last test turns that into 0.
    double r = std::fmod(x, period);
    if (r < 0.0) r += period;
    return r >= period ? 0.0 : r;
}

}  // namespace

void FrequencyShifter::Prepare(double freq, double magnitude) {
    const double f = Reduce(freq, 1.0);
    // The size test forces the first build even when frequency and magnitude are both 0, which
    // match the initial fields.
    if (f == tableFreq && magnitude == tableMagnitude && table.GetSize() == STRETCH) return;
    VecCplx64 tone(STRETCH);
    double start = 0.0;
    TargetLib::Tone_Direct_64fc(tone.DataPtr(), STRETCH, magnitude, f, &start);
    table.Resize(STRETCH);
    TargetLib::Convert_64f32f(reinterpret_cast<const double*>(tone.DataPtr()),
                              reinterpret_cast<float*>(table.DataPtr()), 2 * STRETCH);
    tableFreq = f;
    tableMagnitude = magnitude;
}

Cplx32 FrequencyShifter::StartOfStretch(double* phase, int len) const {
    // Reads tableFreq, so Prepare must have run. Whole cycles per sample dropped by the reduction
    // don't alter the phase at integer sample positions.
    const double p = Reduce(*phase, TWO_PI);
    *phase = Reduce(p + TWO_PI * tableFreq * len, TWO_PI);
    return Cplx32{static_cast<float>(std::cos(p)), static_cast<float>(std::sin(p))};
}

void FrequencyShifter::Apply(Cplx32* dst, const Cplx32* src, int n, double freq, double magnitude, double* phase) {
    Prepare(freq, magnitude);
    for (int start = 0; start < n; start += STRETCH) {
        const int len = std::min(STRETCH, n - start);
        const Cplx32 s = StartOfStretch(phase, len);
        // The table already carries the magnitude, so the start phasor only rotates. For n = 5000
        // the stretches are 2048, 2048 and 904 samples.
        TargetLib::Mul_32fc(src + start, table.DataPtr(), dst + start, len);
        TargetLib::MulC_32fc_I(s, dst + start, len);
    }
    *phase = Reduce(*phase, TWO_PI);
}

void FrequencyShifter::Apply(Cplx32* dst, const float* src, int n, double freq, double magnitude, double* phase) {
    Prepare(freq, magnitude);
    for (int start = 0; start < n; start += STRETCH) {
        const int len = std::min(STRETCH, n - start);
        const Cplx32 s = StartOfStretch(phase, len);
        TargetLib::RealToCplx_32f(src + start, nullptr, dst + start, len);
        TargetLib::Mul_32fc_I(table.DataPtr(), dst + start, len);
        TargetLib::MulC_32fc_I(s, dst + start, len);
    }
    *phase = Reduce(*phase, TWO_PI);
}

}  // namespace DSPL
