#pragma once
// Digital source: turns the instrument's sample stream into the IQ record a
// client asked for.  It shifts the requested centre frequency to 0 Hz with a
// numerically controlled oscillator (the phase-continuous frequency shift of
// the DSP utilities, its phase carried in double precision) and lowers the
// sample rate with a cascade of half-band decimators (27-tap stages, each
// halving the rate, optionally ended by one 51-tap stage).
//
// Planning comes first and needs no data: SetSource describes the stream,
// SetParameters the wanted output; the object then answers the output rate,
// the input length for a wanted output length and the settling length of
// the cascade.  The device manager sizes its acquisitions from these
// answers; the IQ block and swept IQ paths then call Apply once per record.
//
// Apply processes one block.  Blocks join without a seam when the caller
// passes first = false: the object keeps the tail of the previous (shifted)
// block that the next block's first outputs still need, and the oscillator
// phase, so consecutive blocks give the output of one call over the joined
// input.  first = true starts a new stream.
//
// Cascade quantities (S stages, F = 1 with the 51-tap stage): decimation
// D = 2^(S+F); impulse span L (51 or 1, then x -> 2x + 25 per stage); the
// filter delay L - 1 is the shortest input Apply accepts.
//
// Errors are DSPLException: 10002 "invalid input parameter" for a refused
// plan or block, 1 "Abort" when RequestAbort stopped a running Apply (the
// next call must then pass first = true).  The object belongs to one thread;
// only RequestAbort may be called from another one while Apply runs.
#include <cstdint>
#include <functional>

#include "meascore/AtomicFlag.h"
#include "meascore/HalfBandCascade.h"
#include "meascore/MeasCoreExport.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecReal32.h"

namespace DSPL {

class MEASCORE_EXPORT DigitalSource {
public:
    static constexpr int halfBandFilterTaps = HalfBandCascade::kStageTaps;
    static constexpr const float (&halfBandFilterCoefs)[8] = HalfBandCascade::kStageCoefs;
    static constexpr int halfBandLastFilterTaps = HalfBandCascade::kLastTaps;
    static constexpr const float (&halfBandLastFilterCoefs)[14] = HalfBandCascade::kLastCoefs;

    // Source unset (-1), nothing planned.
    DigitalSource();
    DigitalSource(const DigitalSource& other);
    DigitalSource& operator=(const DigitalSource& other);
    virtual ~DigitalSource();

    // The input stream, all in Hz: centre frequency (the digital IF for the
    // real input of the IQ block path), useful span and sample rate.  The
    // same three values as before change nothing; new ones clear the plan
    // (SetParameters must follow).
    void SetSource(double origCenterFreq, double origSpan, double origSampFreq);

    // Plans the cascade for the wanted output (Hz) and returns the filter
    // delay.  A span equal to the source span switches decimation off; an
    // unchanged span keeps the plan and changes only the shift.  Refused
    // with 10002 and the plan unchanged: no source set, a span that is not
    // positive and finite, or a span so narrow that the filter delay would
    // not fit a 32-bit count.
    int SetParameters(double reqCenterFreq, double reqSpan);

    // Output rate, and the outputs that inLen inputs give (below 1 for an
    // input shorter than the filter delay).
    void GetOutputParameters(double& sampFreq, std::int64_t& outLen, std::int64_t inLen) const;
    double GetSampFreq() const { return outputSampleRate; }
    // The widest span whose cascade still runs at or above samplingFrequency
    // (Hz).  A rate that is not positive and finite raises 10002.
    double GetMaxSpanLimit(double samplingFrequency) const;
    // Input samples needed for outLen output samples (saturated at the
    // int64 range).
    std::int64_t GetRequiredOrigDataLen(std::int64_t outLen) const;
    // Settling length of the cascade in input samples, (L - 1) / 2.
    int GetPreChargeTime() const;

    // One block of complex samples; iqOut (resized by the callee, may be
    // iqIn) receives its decimated output.  Refused with 10002 before any
    // processing: no plan, a first block shorter than the filter delay, or
    // a following block that with the kept history is still shorter.
    void Apply(VecCplx32& iqOut, const VecCplx32& iqIn, bool first, double firstPhaseOffset);
    // One block of real samples (complex samples with zero imaginary parts;
    // the shift is negated).  The output is doubled, so that a real tone of
    // amplitude a comes out as a complex tone of amplitude a.  Refused with
    // 10002: no plan, or a block shorter than the filter delay.
    void Apply(VecCplx32& iqOut, const VecReal32& realIn, bool first, double firstPhaseOffset);
    // The same for n real samples that fill(dst, n) writes into the working
    // block as complex samples with zero imaginary parts (so that a caller
    // converting its own samples needs no block of floats between), the
    // output going to out[0 .. m), m = min(the output count, capacity): the
    // outputs beyond capacity are not computed.  Returns m.  fill writes
    // twice the samples: the doubling of the real form, exact in binary
    // floating point, then costs no pass over the output.  The values,
    // refusals and state afterwards are those of the Apply above (the kept
    // history holds the doubled samples).
    using RealFill = std::function<void(Cplx32* dst, int n)>;
    int ApplyReal(Cplx32* out, int capacity, int n, const RealFill& fill, bool first, double firstPhaseOffset);

    // Clears the running flag and returns it as it was: a running Apply
    // stops with 1 "Abort"; a request while none runs is lost.
    bool RequestAbort();

private:
    // Shared body of the Apply forms: load(dst) writes the block's n samples
    // into the working block, decimate() runs the cascade.
    template <typename Load, typename Decimation>
    void Process(int n, bool first, double firstPhaseOffset, double shift, Load load, Decimation decimate);
    void CheckAbortRequest() const;
    void SetRunningState(bool running);
    // Cascade of the plan from the working block into out.
    void Decimate(VecCplx32& out);
    // Samples at the end of an n-sample working block that the next block's
    // first output still needs.
    int GetKeepLen(int n) const;
    void CheckPlanned() const;

    AtomicFlag runningFlag;
    double sourceSpan = -1.0;
    double sourceSampleRate = -1.0;
    double sourceCenterFreq = -1.0;
    double requestedCenterFreq = 0.0;
    double requestedSpan = 0.0;
    int filterDelay = -1;
    int stageCount = 0;
    double outputSampleRate = 0.0;
    HalfBandCascade cascade;  // working blocks (the ping-pong) and stage kernels
    VecCplx32 history;        // tail of the previous shifted block
    double oscillatorPhase = 0.0;
    bool finalHalfBand = false;
};

}  // namespace DSPL
