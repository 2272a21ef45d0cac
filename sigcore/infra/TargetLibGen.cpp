// Generator and design primitives of TargetLib: ramps, seeded noise,
// phase-continuous tones, windowed-sinc FIR designs and the Kaiser window.
#include <cmath>
#include <cstdint>
#include <random>

#include "sigcore/infra/DSPLMalloc.h"
#include "sigcore/infra/KernelLoops.h"
#include "sigcore/infra/TargetLib.h"

namespace DSPL {

using namespace Kernel;

namespace {

constexpr double TWO_PI = 6.283185307179586;
constexpr unsigned int SEED_STEP = 6003u;

// ---- ramps -----------------------------------------------------------------------
template <typename T>
SIGCORE_INLINE void Slope(T* dst, int n, T offset, T slope) {
    SIGCORE_VECTOR_LOOP
    for (int i = 0; i < n; ++i) dst[i] = offset + slope * static_cast<T>(i);
}

// ---- noise -------------------------------------------------------------------------
// The generator of the noise members: a 32-bit Mersenne twister seeded with
// the caller's seed, so the whole output follows from the seed alone.
using Engine = std::mt19937;

// A uniform value in [0, 1) with the full mantissa of T.
inline float Unit(Engine& g, float) { return static_cast<float>(g() >> 8) * 0x1.0p-24f; }
inline double Unit(Engine& g, double) {
    const std::uint64_t hi = g() >> 5;  // 27 bits
    const std::uint64_t lo = g() >> 6;  // 26 bits
    return static_cast<double>((hi << 26) | lo) * 0x1.0p-53;
}

template <typename T>
void FillUniform(T* dst, int n, T low, T high, unsigned int seed) {
    Engine g(seed);
    const T span = high - low;
    for (int i = 0; i < n; ++i) dst[i] = low + span * Unit(g, T());
}

// Box-Muller pairs, computed in double precision.
template <typename T>
void FillGauss(T* dst, int n, T mean, T stdDev, unsigned int seed) {
    Engine g(seed);
    for (int i = 0; i < n; i += 2) {
        double u1 = Unit(g, 0.0);
        while (u1 <= 0.0) u1 = Unit(g, 0.0);
        const double u2 = Unit(g, 0.0);
        const double r = std::sqrt(-2.0 * std::log(u1));
        const double a = TWO_PI * u2;
        dst[i] = static_cast<T>(mean + stdDev * r * std::cos(a));
        if (i + 1 < n) dst[i + 1] = static_cast<T>(mean + stdDev * r * std::sin(a));
    }
}

// Fills dst from a generator built from *seed, then advances the seed by
// 6003 (also when nothing is written).
template <typename T>
void Noise(T* dst, int n, T a, T b, unsigned int* seed, void (*fill)(T*, int, T, T, unsigned int)) {
    if (!seed) return;
    if (!Refused(n, dst)) fill(dst, n, a, b, *seed);
    *seed += SEED_STEP;
}

// ---- tones -----------------------------------------------------------------------
// x reduced into [0, period): the remainder (with the sign of x), plus one
// period when negative, and 0 when rounding gives a full period.
template <typename T>
T ReduceInto(T x, T period) {
    T r = std::fmod(x, period);
    if (r < T(0)) r += period;
    if (r >= period) r = T(0);
    return r;
}

// Blocks of the tone kernel: within a block every sample is the block's start
// phasor times one entry of a table of e^(j*w*k), k < TONE_BLOCK, so the work
// per sample is one complex product and the phase never accumulates float
// rounding along the tone.
constexpr int TONE_BLOCK = 256;
// Table entries and block start phasors are advanced by a double-precision
// rotation and taken afresh from the exact phase every TONE_REFRESH steps.
constexpr int TONE_REFRESH = 64;

// dst[k] = start * table[k] (the table entry times the block's phasor, in
// the vector form of the complex product, the same bits on every code path).
template <typename C>
void RotateBlock(const C* table, C start, C* dst, int count) {
    MulCplxConst(table, start, dst, count);
}

// dst[i] = magnitude * e^(j*(w*i + phi)), phases kept in double precision.
template <typename C, typename R>
void ToneBlocks(C* dst, int n, double magnitude, double w, double phi, void (*rotate)(const C*, C, C*, int)) {
    alignas(64) C table[TONE_BLOCK];
    const int tableLen = n < TONE_BLOCK ? n : TONE_BLOCK;
    // The table by a double-precision rotation, restarted from the exact
    // phasor every TONE_REFRESH entries.
    const double rotRe = std::cos(w);
    const double rotIm = std::sin(w);
    double cr = 1.0;
    double ci = 0.0;
    for (int k = 0; k < tableLen; ++k) {
        if (k % TONE_REFRESH == 0) {
            const double a = ReduceInto(w * k, TWO_PI);
            cr = std::cos(a);
            ci = std::sin(a);
        }
        table[k] = {static_cast<R>(magnitude * cr), static_cast<R>(magnitude * ci)};
        const double nr = cr * rotRe - ci * rotIm;
        ci = cr * rotIm + ci * rotRe;
        cr = nr;
    }
    const double stepAngle = ReduceInto(w * TONE_BLOCK, TWO_PI);
    const double stepRe = std::cos(stepAngle);
    const double stepIm = std::sin(stepAngle);
    double sr = 1.0;
    double si = 0.0;
    for (long long b = 0, start = 0; start < n; ++b, start += TONE_BLOCK) {
        if (b % TONE_REFRESH == 0) {
            const double a = ReduceInto(phi + ReduceInto(w * static_cast<double>(start), TWO_PI), TWO_PI);
            sr = std::cos(a);
            si = std::sin(a);
        }
        const int count = n - start < TONE_BLOCK ? static_cast<int>(n - start) : TONE_BLOCK;
        rotate(table, C{static_cast<R>(sr), static_cast<R>(si)}, dst + start, count);
        const double nr = sr * stepRe - si * stepIm;
        si = sr * stepIm + si * stepRe;
        sr = nr;
    }
}

// ---- FIR design ------------------------------------------------------------------
constexpr double PI = 3.141592653589793;

inline double Sinc(double x) { return x == 0.0 ? 1.0 : std::sin(x) / x; }
inline double Hamming(int k, int n) { return 0.54 - 0.46 * std::cos(TWO_PI * k / (n - 1)); }

// Windowed ideal low-pass 2*fc*sinc(2*pi*fc*m) around the centre (n-1)/2.
void WindowedLowpass(double fc, double* h, int n) {
    const double centre = 0.5 * (n - 1);
    for (int k = 0; k < n; ++k) h[k] = 2.0 * fc * Sinc(2.0 * PI * fc * (k - centre)) * Hamming(k, n);
}

// |sum_k h[k] e^(-j*2*pi*f*k)|: the gain of the taps at frequency f.
double GainAt(const double* h, int n, double f) {
    double re = 0.0;
    double im = 0.0;
    for (int k = 0; k < n; ++k) {
        re += h[k] * std::cos(TWO_PI * f * k);
        im -= h[k] * std::sin(TWO_PI * f * k);
    }
    return std::hypot(re, im);
}

void Normalise(double* h, int n, double gain) {
    if (gain > 0.0 && std::isfinite(gain))
        for (int k = 0; k < n; ++k) h[k] /= gain;
}

inline bool CutoffValid(double f) { return f > 0.0 && f < 0.5; }

// ---- Kaiser window ---------------------------------------------------------------
// e^-x * I0(x) for x >= 0: the power series below 30, the asymptotic series
// above (both accurate to double rounding there), so that large arguments
// do not overflow.
double ScaledI0(double x) {
    if (x < 30.0) {
        const double q = 0.25 * x * x;
        double term = 1.0;
        double sum = 1.0;
        for (int k = 1; k < 500; ++k) {
            term *= q / (static_cast<double>(k) * k);
            sum += term;
            if (term < sum * 1e-17) break;
        }
        return sum * std::exp(-x);
    }
    const double e = 1.0 / (8.0 * x);
    double term = 1.0;
    double sum = 1.0;
    for (int k = 1; k < 30; ++k) {
        const double odd = 2.0 * k - 1.0;
        const double next = term * odd * odd * e / k;
        if (next >= term) break;
        term = next;
        sum += term;
        if (term < sum * 1e-17) break;
    }
    return sum / std::sqrt(TWO_PI * x);
}

// Multiplies dst by the Kaiser window of shape alpha (per half-length sample).
template <typename T>
void MulKaiser(T* dst, int n, float alpha) {
    if (n == 1) return;  // one point: the window is 1
    const double a = alpha;
    const double half = 0.5 * (n - 1);
    const double denArg = a * half;
    const double den = ScaledI0(denArg);
    for (int k = 0; k < n; ++k) {
        const double d = k - half;
        const double r = half * half - d * d;
        const double arg = a * std::sqrt(r > 0.0 ? r : 0.0);
        dst[k] = static_cast<T>(static_cast<double>(dst[k]) * (ScaledI0(arg) / den) * std::exp(arg - denArg));
    }
}

inline float KaiserAlpha(int n, float beta) { return beta / (static_cast<float>(n - 1) * 0.5f); }

}  // namespace

void TargetLib::VectorSlope_32f(float* dst, int n, float offset, float slope) {
    if (!Refused(n, dst)) Slope(dst, n, offset, slope);
}
void TargetLib::VectorSlope_64f(double* dst, int n, double offset, double slope) {
    if (!Refused(n, dst)) Slope(dst, n, offset, slope);
}

void TargetLib::RandUniform_Direct_32f(float* dst, int n, float low, float high, unsigned int* seed) {
    Noise(dst, n, low, high, seed, &FillUniform<float>);
}
void TargetLib::RandUniform_Direct_64f(double* dst, int n, double low, double high, unsigned int* seed) {
    Noise(dst, n, low, high, seed, &FillUniform<double>);
}
void TargetLib::RandGauss_Direct_32f(float* dst, int n, float mean, float stdDev, unsigned int* seed) {
    Noise(dst, n, mean, stdDev, seed, &FillGauss<float>);
}
void TargetLib::RandGauss_Direct_64f(double* dst, int n, double mean, double stdDev, unsigned int* seed) {
    Noise(dst, n, mean, stdDev, seed, &FillGauss<double>);
}

void TargetLib::Tone_Direct_32fc(Cplx32* dst, int n, float magnitude, float freq, float* phase) {
    if (!phase) return;
    const float f = ReduceInto(freq, 1.0f);
    const float phi = ReduceInto(*phase, 6.2831855f);
    *phase = phi;
    if (Refused(n, dst)) return;
    // The phase advances by 2*pi*f in double precision, the same step that
    // carries the phase to the next block, so blocks join without a seam.
    ToneBlocks<Cplx32, float>(dst, n, magnitude, TWO_PI * f, phi, &RotateBlock<Cplx32>);
    *phase = static_cast<float>(std::fmod(static_cast<double>(f) * TWO_PI * n + phi, TWO_PI));
}
void TargetLib::Tone_Direct_64fc(Cplx64* dst, int n, double magnitude, double freq, double* phase) {
    if (!phase) return;
    const double f = ReduceInto(freq, 1.0);
    const double phi = ReduceInto(*phase, TWO_PI);
    *phase = phi;
    if (Refused(n, dst)) return;
    ToneBlocks<Cplx64, double>(dst, n, magnitude, TWO_PI * f, phi, &RotateBlock<Cplx64>);
    *phase = std::fmod(f * TWO_PI * n + phi, TWO_PI);
}

void TargetLib::FIRGenLowpassWinHamming_64f(double cutoff, double* taps, int n) {
    if (n < 5 || !taps || !CutoffValid(cutoff)) return;
    WindowedLowpass(cutoff, taps, n);
    Normalise(taps, n, GainAt(taps, n, 0.0));
}

void TargetLib::FIRGenHighpassWinHamming_64f(double cutoff, double* taps, int n) {
    if (n < 5 || !taps || !CutoffValid(cutoff)) return;
    if (n % 2 == 1) {
        // Odd length: delta minus the windowed low-pass of the same cutoff.
        const int centre = (n - 1) / 2;
        for (int k = 0; k < n; ++k) {
            const double ideal = (k == centre ? 1.0 : 0.0) - 2.0 * cutoff * Sinc(2.0 * PI * cutoff * (k - centre));
            taps[k] = ideal * Hamming(k, n);
        }
    } else {
        // Even length: a symmetric even-length filter has a zero at half the
        // sampling rate, so the high-pass is the low-pass of cutoff 0.5 - fc
        // shifted up by half the sampling rate (antisymmetric taps).
        WindowedLowpass(0.5 - cutoff, taps, n);
        for (int k = 1; k < n; k += 2) taps[k] = -taps[k];
    }
    Normalise(taps, n, GainAt(taps, n, 0.5));
}

void TargetLib::FIRGenBandpassWinHamming_64f(double lowCutoff, double highCutoff, double* taps, int n) {
    if (n < 5 || !taps || !(lowCutoff > 0.0 && lowCutoff < highCutoff && highCutoff < 0.5)) return;
    const double centre = 0.5 * (n - 1);
    for (int k = 0; k < n; ++k) {
        const double m = k - centre;
        const double ideal = 2.0 * highCutoff * Sinc(2.0 * PI * highCutoff * m) - 2.0 * lowCutoff * Sinc(2.0 * PI * lowCutoff * m);
        taps[k] = ideal * Hamming(k, n);
    }
    Normalise(taps, n, GainAt(taps, n, 0.5 * (lowCutoff + highCutoff)));
}

void TargetLib::GenKaiserWin_32f(float* dst, int n, float beta) {
    if (Refused(n, dst)) return;
    if (beta < 30.0f) {
        Set_32f(1.0f, dst, n);
        MulKaiser(dst, n, KaiserAlpha(n, beta));
        return;
    }
    // Large (or NaN) beta: the window in double precision, rounded once.
    double* tmp = DSPLMalloc::MallocReal64(n);
    GenKaiserWin_64f(tmp, n, beta);
    Convert_64f32f(tmp, dst, n);
    DSPLMalloc::Delete(tmp);
}

void TargetLib::GenKaiserWin_64f(double* dst, int n, float beta) {
    if (Refused(n, dst)) return;
    Set_64f(1.0, dst, n);
    MulKaiser(dst, n, KaiserAlpha(n, beta));
}

}  // namespace DSPL
