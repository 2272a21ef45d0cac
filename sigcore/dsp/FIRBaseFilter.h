#pragma once
// Common base of the shaped FIR filters: filters that design their own taps
// from a few parameters (sampling rate, a second rate such as the symbol
// rate or a cutoff, a roll-off or bandwidth-time product, a tap count) and
// then filter whole blocks.
//
// A caller makes a filter (FIRFilterFactory::MakeFilter or a constructor),
// asks GetRecommendedTapSize for a tap count, designs the taps with
// SetParameters and calls Apply on blocks.  Apply is a block convolution
// with no history: each call filters its block as if the signal were zero
// before and after it, and keeps as many outputs as the block has inputs,
// either the first ones (centre false: the start-up transient included) or
// the ones centred on the taps (centre true: output k is convolution sample
// k + tapCount/2, which for odd tap counts removes the delay GetDelay
// reports).  The taps are not changed by filtering.
//
// Every Apply runs the owned block filter (FIRFilter).  Filters with complex
// taps (the user-defined ones) keep them in
// complexTaps and answer true to IsComplexFilter; the others keep real taps.
// A real-input, complex-output Apply of a filter with only real taps filters
// with those; a real-only Apply of a filter with only complex taps filters
// with their real parts; with no taps at all the output is N zeros.
//
// Copies carry the type, taps, delay, time shift and the derived classes'
// parameters; each filter has its own work vectors, so copies filter
// independently.  Nothing is validated.  One thread at a time per object.
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/FIRFilter.h"
#include "sigcore/dsp/FIRFilterTypeTag.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecReal32.h"

namespace DSPL {

class SIGCORE_EXPORT FIRBaseFilter {
public:
    FIRBaseFilter();
    FIRBaseFilter(const FIRBaseFilter& other);
    FIRBaseFilter& operator=(const FIRBaseFilter& other);
    virtual ~FIRBaseFilter();

    // A tap count for the given parameters (same meaning as the first three
    // arguments of SetParameters); 0 when the filter has no recommendation.
    virtual int GetRecommendedTapSize(float rate, float secondRate, float shape) = 0;
    // Designs the taps; may be called again at any time.
    virtual void SetParameters(float rate, float secondRate, float shape, int nofTaps) = 0;

    // out is resized to the size of in.
    virtual void Apply(VecCplx32& out, const VecReal32& in, bool centre);
    virtual void Apply(VecCplx32& out, const VecCplx32& in, bool centre);
    virtual void Apply(VecReal32& out, const VecReal32& in, bool centre);

    // Integral (phase-pulse) filters: their output is a running integral.
    virtual bool IsIntegralFilter() const { return false; }
    virtual bool IsComplexFilter() const { return false; }
    // Time shift in seconds by which the integral filters advance the signal.
    virtual void SetTimeShift(float seconds) { timeShift = seconds; }

    // Group delay of the taps in samples.
    float GetDelay() const { return delay; }
    // The argument is resized to the tap count and the taps copied in.
    void GetTaps(VecReal32& out) const;
    void GetTaps(VecCplx32& out) const;
    FIRFilterTypeTag GetType() const { return type; }
    int GetNofTaps() const { return tapCount; }

protected:
    // tapCount = n, delay = (n - 1) / 2.
    void SetDesignedLength(int n);
    // t[i] = (n - 1) * ts * -0.5 + ts * i, symmetric about 0 at the centre tap.
    static void TimeAxis(VecReal32& t, int n, float ts);
    // Designs taps from a pulse evaluated on the time axis of n taps at the
    // sampling rate fs, scaled by scale(ts); pulse(out, t) fills out.
    template <typename Pulse, typename Scale>
    void DesignFromPulse(float fs, int n, Pulse&& pulse, Scale&& scale) {
        const float ts = 1.0f / fs;
        VecReal32 t;
        TimeAxis(t, n, ts);
        pulse(taps, t);
        ScaleTaps(scale(ts));
        SetDesignedLength(n);
    }
    void ScaleTaps(float factor);
    // Hamming-windowed sinc designs of n taps (DSPUtils::LowPass, HighPass,
    // BandPass: designed in double precision, then rounded to float); cutoffs
    // are fractions of the sampling rate.  Arguments the designs refuse (n < 5,
    // cutoffs outside (0, 0.5)) give n zero taps.
    enum HammingDesign { HammingLowPass, HammingHighPass, HammingBandPass };
    void DesignHamming(HammingDesign kind, float cutoff, float highCutoff, int n);
    // trunc(q) made odd by setting its lowest bit (saturated to the int range).
    static int OddTapCount(float q);
    // A roll-off or BT below 0.001 (or NaN) counts as 0.001 in the tap
    // count recommendations.
    static float RecommendationShape(float shape);

    FIRFilterTypeTag type = static_cast<FIRFilterTypeTag>(0);
    int tapCount = 0;
    VecReal32 taps;
    VecCplx32 complexTaps;
    float delay = 0.0f;
    float timeShift = 0.0f;

private:
    // The block filter of every Apply, and its real result and real taps
    // where a form needs them.  Copies get their own.
    FIRFilter engine;
    VecReal32 realResult;
    VecReal32 tapsRe;
};

}  // namespace DSPL
