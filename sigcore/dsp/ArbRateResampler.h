#pragma once
// Arbitrary-rate resampler: changes the sample rate of a real or complex
// single-precision signal by any ratio (output rate / input rate) with a
// Kaiser-windowed sinc low-pass filter.
//
// Two engines compute the outputs.  The polyphase engine (the default) keeps
// a bank of filter phases built for the ratio: above ratio 1 the filter cuts
// at roll-off times the input Nyquist frequency and reaches window / 2 input
// samples on each side; below ratio 1 it is stretched by 1 / ratio, so that
// it cuts at roll-off times the output Nyquist frequency (anti-aliased
// decimation), reaches window / (2 ratio) input samples on each side and
// keeps unit gain at DC.  Each output is the linear blend of the dot
// products with the two phases around its fractional position.
// The alternate engine, selectable below ratio 1 only, runs a direct loop
// over the half-filter table (density S points per input sample, L + 1
// points, T[0] the centre) at input-rate density whatever the ratio: its
// cut-off stays at roll-off times the input Nyquist frequency, so a caller
// that decimates with it picks the roll-off for the output rate.
//
// Complex data runs the polyphase engine on both parts at once; the
// alternate engine treats the real and imaginary parts one after the other.
//
// Time positions are in input samples of the source vector.  An engine
// produces one output at each t = t0, t0 + 1/ratio, ... while
// t < trunc(t0) + count and leaves t at the first position not produced.
// The filter reaches GetHistory() input samples on each side of a position.
//
// Refused arguments raise DSPLException 10002: at construction a ratio that
// is not a positive finite number, a density below 1, a window shorter than
// 2 / density, a roll-off outside (0, 1] or a Kaiser parameter below 1; in
// Apply an input too short for the filter margins (block form: fewer than
// 2 h + 3 samples; streaming form: a start time before h, a count below 1,
// or fewer than h samples after trunc(t0) + count).
// Set-up allocates the table once; the polyphase engine's phase bank (up to
// window / ratio taps a phase below ratio 1) is built at the first Apply that
// runs that engine, so a caller of the alternate engine never pays for it.
// Apply otherwise only grows the output and work vectors.  Copies are deep.
// One thread at a time per object.
#include <cstdint>

#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecReal32.h"

namespace DSPL {

class SIGCORE_EXPORT ArbRateResampler {
public:
    // Defaults: window 90 input samples, density 16, roll-off 0.9, Kaiser 6.1422.
    explicit ArbRateResampler(double ratio);
    ArbRateResampler(double ratio, float windowLength, int tableDensity);
    // rollOff: cut-off as a fraction of the Nyquist frequency, in (0, 1].
    ArbRateResampler(double ratio, float windowLength, int tableDensity, float rollOff, float kaiserParam);
    ArbRateResampler(const ArbRateResampler&) = default;
    ArbRateResampler& operator=(const ArbRateResampler&) = default;
    ~ArbRateResampler() = default;

    double GetRatio() const { return ratio; }
    int GetHistory() const { return history; }
    // The history of a resampler of this ratio and window length, known
    // before one is built: a caller can refuse a source too short for it
    // (the block form needs 2 h + 3 samples) without the set-up.
    static int HistoryFor(double ratio, float windowLength);
    // Phase banks built in this process so far (a diagnostic).
    static std::uint64_t PhaseBankBuilds();

    // Selects the alternate engine when `use` is true and the ratio is below
    // 1; at a ratio of 1 or more the polyphase engine stays in use.
    void UseAlternateResampler(bool use);
    bool IsAlternateResamplerInUse() const { return alternateEngine; }

    // The whole symmetric table: taps resized to 2L - 1 with
    // taps[L-1+i] = taps[L-1-i] = T[i]; step = S (points per input sample).
    void GetCoefficients(VecReal32& taps, double& step) const;

    // Block form: output k lies at input position h + k / ratio, for the
    // positions h .. n - h - 3 of an input of n samples.  Returns h.
    int Apply(VecReal32& out, const VecReal32& in);
    int Apply(VecCplx32& out, const VecCplx32& in);
    // Streaming form: outputs from position startTime over `count` input
    // samples; returns the position at which the next call starts.
    double Apply(VecReal32& out, const VecReal32& in, double startTime, int count);
    double Apply(VecCplx32& out, const VecCplx32& in, double startTime, int count);

private:
    void Init(double ratioArg, float windowLengthArg, int tableDensityArg, float rollOffArg, float kaiserArg);
    void ComputeHistory();
    void BuildTable();
    void BuildPhaseBank();
    void EnsurePhaseBank();
    // Runs the engine in use; returns the produced count, *time advanced.
    int RunEngine(const float* src, int count, float* dst, double* time) const;
    template <typename T>
    int RunPolyphase(const T* src, int count, T* dst, double* time) const;
    int RunAlternate(const float* src, int count, float* dst, double* time) const;
    int BlockCapacity(int n) const;
    int StreamCapacity(int n, int count) const;
    void CheckBlockInput(int n) const;
    void CheckStreamInput(int n, double startTime, int count) const;

    float windowLength = 90.0f;
    int tableDensity = 16;
    float kaiserParam = 6.1422f;
    float rollOff = 0.9f;
    double ratio = 1.0;
    int history = 0;
    // Alternate engine: T[0 .. L] (T[L] repeats T[L-1]) and its gain.
    VecReal32 table;
    int tableLength = 0;
    float tableGain = 1.0f;
    // Polyphase engine: phases + 1 rows of phaseTaps taps each; row p
    // weighs x[i + 1 - K + j] for an output at i + p / phases, with
    // K = phaseTaps / 2 (row `phases` is row 0 one sample later).
    VecReal32 phaseBank;
    int phases = 0;
    int phaseTaps = 0;
    VecReal32 workInRe, workInIm, workOutRe, workOutIm;
    bool alternateEngine = false;
};

}  // namespace DSPL
