#pragma once
// Resolution-bandwidth (RBW) filter design of the zero-span (amplitude
// versus time) measurement: a short low-pass FIR shaped as a Gaussian or a
// Kaiser window, the shape and its parameter chosen from the ratio of the
// bandwidth to the sample rate.  It gives the taps as floats for the
// software zero span, and as two's-complement integers of a given word
// length for the hardware FIR, with the filter's gain and delay; it also
// plans the power-of-two decimation a bandwidth needs.  Callers: the
// software zero span and the managed binding layer.
//
// Frequencies, rates and bandwidths are in one unit of the caller's choice
// (only ratios count).  With r = B / (fs / 2): the Gaussian window when the
// rate is the full rate (the maximum frequency) and r > 0.199991, the
// Kaiser window otherwise.  Designs whose index arithmetic would leave the
// output, and plans that would never end, are refused with DSPLException
// 10002 "invalid input parameter": a tap count below the design length, a
// bandwidth at or below 0 (or not a number), a rate that is not positive
// and finite, a word length outside 1 .. 32 bits.  One thread at a time per
// object; the static members keep no state.
#include <cstdint>

#include "meascore/MeasCoreExport.h"
#include "sigcore/dsp/Window.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecUInt32.h"

namespace DSPL {

class MEASCORE_EXPORT RBWFilter {
public:
    // Taps of the fixed-length designs (the window's length).
    static constexpr int kDesignLength = 40;

    // maxSpan: kept, not read; maxFreq: the full (undecimated) sample rate.
    RBWFilter(float maxSpan, float maxFreq);
    RBWFilter(const RBWFilter& other);
    RBWFilter& operator=(const RBWFilter& other);
    ~RBWFilter();

    // ---- bandwidth limits ------------------------------------------------------
    // maxFreq * 0.4.
    float GetMaxRBW() const;
    // At the full rate maxFreq * 0.4, at any other rate rate * 0.1.
    float GetMaxRBW(float sampleRate) const;
    static double GetMaxRBW(double sampleRate);
    static double GetMaxRBW(double sampleRate, double maxRate);

    // ---- decimation planning ---------------------------------------------------
    // The power of two D (out) and the rate sourceRate / D (out) for a
    // bandwidth: at the full rate D = 1 for bandwidths above 5 % of it, else
    // the smallest D with sourceRate * 0.05 / D < bandwidth; at other rates
    // the smallest D with sourceRate * 0.05 / D <= bandwidth.
    void GetDecimationFactor(std::int64_t& factor, float& decimatedRate, float sourceRate, float bandwidth) const;
    static void GetDecimationFactor(std::int64_t& factor, double& decimatedRate, double sourceRate, double bandwidth,
                                    double maxRate);
    // The same with the maximum rate equal to the source rate.
    static void GetDecimationFactor(std::int64_t& factor, double& decimatedRate, double sourceRate,
                                    double bandwidth);
    // The measurement bandwidth and the RBW possible for a requested RBW at
    // the full rate maxFreq; usableRatio: the usable fraction of maxFreq
    // when no decimation is needed.
    static void GetMeasBW(float& measBW, float& possibleRBW, float requestedRBW, double maxFreq, float usableRatio);

    // ---- coefficient design ----------------------------------------------------
    // Float taps [size: tapCount >= 40]: the 40-point window centred in
    // zeros, starting at (tapCount - 40) / 2; they sum to 1.
    void Apply(VecReal32& out, float sampleRate, float bandwidth, int tapCount);
    // Quantised taps [size: tapCount >= 40] of `bits` bits: the float
    // design scaled to sum to a power of two (the gain), in two's complement.
    void Apply(VecUInt32& out, float sampleRate, float bandwidth, int tapCount, int bits);
    // Quantised taps of a window of the full tap count (>= 1) with unit gain.
    void GetQuantizedCoefZSO(VecUInt32& out, float sampleRate, float bandwidth, int tapCount, int bits);
    // A pass-through filter: a first tap of 1 (quantised: 2^(bits-1) - 1),
    // the others 0; tapCount >= 1.
    static void GetDefaultCoef(VecUInt32& out, int tapCount, int bits);
    static void GetDefaultCoef(VecReal32& out, int tapCount);
    // Gain and delay (samples) of the last quantised design (before any:
    // those of the pass-through filter).
    void GetProperties(float& gain, float& delay) const;
    static void GetDefaultProperties(float& gain, float& delay);

    // Window parameters from r = bandwidth / (rate / 2): the Gaussian alpha
    // and the Kaiser beta.
    static float GetGaussParaZSO(float r);
    static float GetKaiserParaZSO(float r);

    // The quantiser of the integer designs: each tap c becomes
    // trunc(c (2^(bits-1) - 1) +- 0.5) (+ for c > 0), in two's complement of
    // `bits` bits (a negative value plus 2^bits).
    static void QuantCoef(VecUInt32& out, const VecReal32& in, int bits);

private:
    friend struct RBWFilterTestAccess;

    // The chosen window of `length` points for the rate and bandwidth.
    const Window& DesignWindow(float sampleRate, float bandwidth, int length);
    // The window of the full tap count into the float coefficients.
    void GetFloatCoefZSO(float sampleRate, float bandwidth, int tapCount);
    // Peak 1, then the taps scaled so that they sum to a power of two.
    void GetFPGAGain();
    // Unit sum; the gain is the sum after it.
    void NormalizeCoefficientsZSO();
    static void CheckBits(int bits);

    float maxSpan;
    float maxFrequency;
    int tapCountLast = 1;
    VecReal32 normalisedCoefs;
    VecReal32 floatCoefs;
    VecReal32 windowSamples;
    Window* gaussWindow = nullptr;
    Window* kaiserWindow = nullptr;
    float gainLast = 1.0f;
};

}  // namespace DSPL
