#include "sigcore/dsp/ArbRateResampler.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/math/MathConstants.h"

namespace DSPL {

namespace {

// Polyphase engine: phases per input sample at ratio 1 or more.  The blend of
// two neighbouring phases errs by at most (2 pi f / P)^2 / 8 for a tone of
// f cycles per input sample: below -70 dB at 0.45 with 64 phases.  Below
// ratio 1 the pass band narrows with the ratio, and so may the phase grid.
constexpr int PHASES_AT_UNIT_RATIO = 64;
constexpr int MIN_PHASES = 16;
// Blend weights closer than this to 0 or 1 use one phase alone.
constexpr float ONE_PHASE_WEIGHT = 1e-6f;

std::atomic<std::uint64_t> phaseBankBuilds{0};

// Kaiser-windowed ideal low-pass: cutoff c in units of the input Nyquist
// frequency (unit gain at DC over integer spacing), window half-width
// `halfWidth` input samples, evaluated at tau input samples from the centre.
// The window ends at zero, so that the last phase of the bank equals the
// first one a sample later and outputs do not jump between them.
double WindowedSinc(double tau, double c, double halfWidth, double beta) {
    const double u = tau / halfWidth;
    if (u * u >= 1.0) return 0.0;
    const double x = c * tau;
    const double sinc = x == 0.0 ? 1.0 : std::sin(PI * x) / (PI * x);
    const double window = std::cyl_bessel_i(0.0, beta * std::sqrt(1.0 - u * u)) / std::cyl_bessel_i(0.0, beta);
    return c * sinc * window;
}

}  // namespace

ArbRateResampler::ArbRateResampler(double ratioArg) {
    Init(ratioArg, 90.0f, 16, 0.9f, 6.1422f);
}

ArbRateResampler::ArbRateResampler(double ratioArg, float windowLengthArg, int tableDensityArg) {
    Init(ratioArg, windowLengthArg, tableDensityArg, 0.9f, 6.1422f);
}

ArbRateResampler::ArbRateResampler(double ratioArg, float windowLengthArg, int tableDensityArg, float rollOffArg,
                                   float kaiserArg) {
    Init(ratioArg, windowLengthArg, tableDensityArg, rollOffArg, kaiserArg);
}

void ArbRateResampler::Init(double ratioArg, float windowLengthArg, int tableDensityArg, float rollOffArg,
                            float kaiserArg) {
    const bool validRatio = std::isfinite(ratioArg) && ratioArg > 0.0;
    const bool validDensity = tableDensityArg >= 1;
    const bool validWindow = std::isfinite(windowLengthArg) && validDensity &&
                             windowLengthArg >= 2.0f / static_cast<float>(tableDensityArg);
    const bool validRollOff = rollOffArg > 0.0f && rollOffArg <= 1.0f;
    const bool validKaiser = std::isfinite(kaiserArg) && kaiserArg >= 1.0f;
    if (!validRatio || !validWindow || !validRollOff || !validKaiser) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    // The phase bank spans window / ratio input samples below ratio 1; keep
    // it addressable with int indices.
    if (static_cast<double>(windowLengthArg) / std::min(ratioArg, 1.0) > 1.0e7) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    ratio = ratioArg;
    windowLength = windowLengthArg;
    tableDensity = tableDensityArg;
    rollOff = rollOffArg;
    kaiserParam = kaiserArg;
    alternateEngine = false;
    BuildTable();
    phaseBank.Resize(0);
    phases = 0;
    phaseTaps = 0;
    ComputeHistory();
}

int ArbRateResampler::HistoryFor(double ratioArg, float windowLengthArg) {
    if (ratioArg < 1.0) return 1 + static_cast<int>(static_cast<double>(windowLengthArg) / (2.0 * ratioArg));
    return 1 + static_cast<int>(windowLengthArg / 2.0f);
}

std::uint64_t ArbRateResampler::PhaseBankBuilds() { return phaseBankBuilds.load(); }

void ArbRateResampler::ComputeHistory() { history = HistoryFor(ratio, windowLength); }

void ArbRateResampler::BuildTable() {
    const int s = tableDensity;
    tableLength = static_cast<int>(windowLength * static_cast<float>(s) / 2.0f) + 1;
    const int l = tableLength;
    table.Resize(l + 1);
    const double halfWidth = std::max(1.0, static_cast<double>(l - 1)) / s;
    for (int k = 0; k < l; ++k)
        table[k] = static_cast<float>(WindowedSinc(static_cast<double>(k) / s, rollOff, halfWidth, kaiserParam));
    table[l] = table[l - 1];
    // Unit gain at DC for an output on an input sample: the centre and both
    // wings at integer spacing.
    double dc = table[0];
    for (int k = s; k < l; k += s) dc += 2.0 * table[k];
    tableGain = static_cast<float>(1.0 / dc);
}

void ArbRateResampler::EnsurePhaseBank() {
    if (phaseTaps == 0) BuildPhaseBank();
}

void ArbRateResampler::BuildPhaseBank() {
    phaseBankBuilds.fetch_add(1);
    const double scale = std::min(ratio, 1.0);
    const double halfWidth = static_cast<double>(windowLength) / (2.0 * scale);
    const int k = std::max(1, static_cast<int>(std::ceil(halfWidth)));
    phaseTaps = 2 * k;
    phases = std::max(MIN_PHASES, static_cast<int>(std::ceil(PHASES_AT_UNIT_RATIO * scale)));
    phaseBank.Resize((phases + 1) * phaseTaps);
    const double cutoff = static_cast<double>(rollOff) * scale;
    for (int p = 0; p <= phases; ++p) {
        const double f = static_cast<double>(p) / phases;
        float* row = phaseBank.DataPtr() + static_cast<long>(p) * phaseTaps;
        double sum = 0.0;
        for (int j = 0; j < phaseTaps; ++j) sum += WindowedSinc(f + (k - 1 - j), cutoff, halfWidth, kaiserParam);
        // Every phase has unit gain at DC, so the gain does not ripple with
        // the fractional position.
        for (int j = 0; j < phaseTaps; ++j)
            row[j] = static_cast<float>(WindowedSinc(f + (k - 1 - j), cutoff, halfWidth, kaiserParam) / sum);
    }
}

void ArbRateResampler::UseAlternateResampler(bool use) {
    alternateEngine = use && ratio < 1.0;
}

void ArbRateResampler::GetCoefficients(VecReal32& taps, double& step) const {
    const int l = tableLength;
    taps.Resize(2 * l - 1);
    for (int i = 0; i < l; ++i) {
        taps[l - 1 + i] = table[i];
        taps[l - 1 - i] = table[i];
    }
    step = tableDensity;
}

int ArbRateResampler::RunEngine(const float* src, int count, float* dst, double* time) const {
    return alternateEngine ? RunAlternate(src, count, dst, time) : RunPolyphase(src, count, dst, time);
}

namespace {

// Real taps against real or complex samples (the latter: both parts in one
// pass over the taps).
void Dot(const float* taps, const float* x, int n, float* y) { TargetLib::DotProd_32f(taps, x, n, y); }
void Dot(const float* taps, const Cplx32* x, int n, Cplx32* y) { TargetLib::DotProd_32f32fc(taps, x, n, y); }
float Blend(float a, float b, float w) { return a + w * (b - a); }
Cplx32 Blend(Cplx32 a, Cplx32 b, float w) { return {a.re + w * (b.re - a.re), a.im + w * (b.im - a.im)}; }

}  // namespace

// One output per position: the dot products of the input window with the two
// phases around the fractional position, blended linearly.
template <typename T>
int ArbRateResampler::RunPolyphase(const T* src, int count, T* dst, double* time) const {
    const double step = 1.0 / ratio;
    const double end = std::floor(*time) + count;
    const int halfTaps = phaseTaps / 2;
    const float* bank = phaseBank.DataPtr();
    double t = *time;
    int produced = 0;
    while (end > t) {
        const double whole = std::floor(t);
        const int i = static_cast<int>(whole);
        const double pos = (t - whole) * phases;
        const int p = std::min(static_cast<int>(pos), phases - 1);
        const float weight = static_cast<float>(pos - p);
        const T* x = src + (i + 1 - halfTaps);
        const float* row = bank + static_cast<long>(p) * phaseTaps;
        T y{};
        if (weight >= 1.0f - ONE_PHASE_WEIGHT) {
            Dot(row + phaseTaps, x, phaseTaps, &y);
        } else {
            Dot(row, x, phaseTaps, &y);
            if (weight > ONE_PHASE_WEIGHT) {
                T next{};
                Dot(row + phaseTaps, x, phaseTaps, &next);
                y = Blend(y, next, weight);
            }
        }
        dst[produced++] = y;
        t += step;
    }
    *time = t;
    return produced;
}

// The direct loop over the half-filter table at input-rate density: each
// coefficient is interpolated between two table points for the output's
// fractional position and the terms are summed in double.  The coefficients
// are gathered at stride S with a per-output blend, which no kernel of the
// primitive layer takes, and the double sum is this engine's defined
// arithmetic; hence its own loop.
int ArbRateResampler::RunAlternate(const float* src, int count, float* dst, double* time) const {
    const double step = 1.0 / ratio;
    const double end = std::floor(*time) + count;
    const int s = tableDensity;
    const int l = tableLength;
    const float* tab = table.DataPtr();
    const float gain = tableGain * 1.0f;
    double t = *time;
    int produced = 0;
    while (end > t) {
        const int i = static_cast<int>(t);
        const double f = t - i;
        double sum = 0.0;
        const double p = f * s;
        const int m = static_cast<int>(p + 0.00001);
        const double lambda = p - m;
        for (int k = m, j = 0; k < l; k += s, ++j)
            sum += (tab[k] * (1.0 - lambda) + tab[k + 1] * lambda) * src[i - j];
        const double q = (1.0 - f) * s;
        const int b = static_cast<int>(q + 0.00001);
        const double mu = q - b;
        for (int k = b, j = 0; k < l; k += s, ++j)
            sum += (tab[k] * (1.0 - mu) + tab[k + 1] * mu) * src[i + 1 + j];
        dst[produced++] = static_cast<float>(sum * gain);
        t += step;
    }
    *time = t;
    return produced;
}

int ArbRateResampler::BlockCapacity(int n) const {
    return static_cast<int>(static_cast<double>(n - history - 2) * ratio + 2.0);
}

int ArbRateResampler::StreamCapacity(int n, int count) const {
    if (ratio < 1.0) return count;
    return static_cast<int>(std::ceil(static_cast<double>(n) * ratio)) + 1;
}

void ArbRateResampler::CheckBlockInput(int n) const {
    if (n < 2 * history + 3) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
}

void ArbRateResampler::CheckStreamInput(int n, double startTime, int count) const {
    if (!std::isfinite(startTime) || count < 1 || startTime < history) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    if (std::floor(startTime) + count + history > static_cast<double>(n)) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
    // Above ratio 1 the outputs of the call must fit the int-sized output.
    if (static_cast<double>(n) * ratio > 2.0e9) DSPL_THROW(DSPL_ERR_INVALID_PARAMETER);
}

int ArbRateResampler::Apply(VecReal32& out, const VecReal32& in) {
    const int n = in.GetSize();
    CheckBlockInput(n);
    if (!alternateEngine) EnsurePhaseBank();
    out.Resize(BlockCapacity(n));
    double time = history;
    const int produced = RunEngine(in.DataPtr(), n - 2 * history - 2, out.DataPtr(), &time);
    out.Resize(produced);
    return history;
}

double ArbRateResampler::Apply(VecReal32& out, const VecReal32& in, double startTime, int count) {
    const int n = in.GetSize();
    CheckStreamInput(n, startTime, count);
    if (!alternateEngine) EnsurePhaseBank();
    out.Resize(StreamCapacity(n, count));
    double time = startTime;
    const int produced = RunEngine(in.DataPtr(), count, out.DataPtr(), &time);
    out.Resize(produced);
    return time;
}

int ArbRateResampler::Apply(VecCplx32& out, const VecCplx32& in) {
    const int n = in.GetSize();
    CheckBlockInput(n);
    if (!alternateEngine) {
        EnsurePhaseBank();
        out.Resize(BlockCapacity(n));
        double time = history;
        out.Resize(RunPolyphase(in.DataPtr(), n - 2 * history - 2, out.DataPtr(), &time));
        return history;
    }
    workInRe.Resize(n);
    workInIm.Resize(n);
    TargetLib::Real_32fc(in.DataPtr(), workInRe.DataPtr(), n);
    TargetLib::Imag_32fc(in.DataPtr(), workInIm.DataPtr(), n);
    const int h = Apply(workOutRe, workInRe);
    Apply(workOutIm, workInIm);
    const int produced = workOutRe.GetSize();
    out.Resize(produced);
    TargetLib::RealToCplx_32f(workOutRe.DataPtr(), workOutIm.DataPtr(), out.DataPtr(), produced);
    return h;
}

double ArbRateResampler::Apply(VecCplx32& out, const VecCplx32& in, double startTime, int count) {
    const int n = in.GetSize();
    CheckStreamInput(n, startTime, count);
    if (!alternateEngine) {
        EnsurePhaseBank();
        out.Resize(StreamCapacity(n, count));
        double time = startTime;
        out.Resize(RunPolyphase(in.DataPtr(), count, out.DataPtr(), &time));
        return time;
    }
    workInRe.Resize(n);
    workInIm.Resize(n);
    TargetLib::Real_32fc(in.DataPtr(), workInRe.DataPtr(), n);
    TargetLib::Imag_32fc(in.DataPtr(), workInIm.DataPtr(), n);
    Apply(workOutRe, workInRe, startTime, count);
    const double next = Apply(workOutIm, workInIm, startTime, count);
    const int produced = workOutRe.GetSize();
    out.Resize(produced);
    TargetLib::RealToCplx_32f(workOutRe.DataPtr(), workOutIm.DataPtr(), out.DataPtr(), produced);
    return next;
}

}  // namespace DSPL
