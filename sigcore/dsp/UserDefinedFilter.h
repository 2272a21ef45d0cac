#pragma once
// Filter from a caller's prototype impulse response given at some number of
// taps per symbol, resampled (band-limited sinc interpolation about the
// prototype's energy centroid) to the filter's own samples per symbol
// fs / Rs and divided by that rate, so a prototype whose taps sum to its
// rate gives taps that sum to about 1.  The taps are complex (complexTaps);
// a real prototype has zero imaginary parts.
//
// The taps are designed once both a prototype (SetUserTaps) and parameters
// (SetParameters) have been given, in either order; afterwards a change of
// rates redesigns them, SetParameters with N > 0 adjusts their length
// (centred zero padding or the middle N taps), and Clear forgets both so
// that the next SetParameters and SetUserTaps start over (the taps in force
// stay until then).  Because the resampling walks the prototype from its
// end, the taps run through the prototype in reverse order about its
// centroid; a symmetric prototype is unaffected.
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/FIRBaseFilter.h"

namespace DSPL {

class SIGCORE_EXPORT UserDefinedFilter : public FIRBaseFilter {
public:
    UserDefinedFilter();
    UserDefinedFilter(const UserDefinedFilter&) = default;
    UserDefinedFilter& operator=(const UserDefinedFilter&) = default;
    ~UserDefinedFilter() override;

    // 1023 without a prototype; otherwise SetParameters(fs, Rs, 0, 0) is
    // called (storing the rates and designing the taps) and the resulting
    // tap count returned.
    int GetRecommendedTapSize(float samplingRate, float symbolRate, float ignored) override;
    // Stores the rates (Hz, symbols/s); with a prototype, designs the taps
    // when the rates are new and then adjusts them to N taps when N > 0.
    void SetParameters(float samplingRate, float symbolRate, float ignored, int nofTaps) override;
    bool IsComplexFilter() const override { return complexMark; }

    // The prototype and its rate in taps per symbol; designs the taps at once
    // when parameters were given (an earlier tap count is not re-applied).
    void SetUserTaps(const VecCplx32& prototype, float tapsPerSymbol);
    void SetUserTaps(const VecReal32& prototype, float tapsPerSymbol);
    // Forgets that a prototype and parameters were given; the prototype and
    // the taps stay.
    void Clear();

    float GetSamplingRate() const { return samplingRate; }
    float GetTapRate() const { return tapRate; }

protected:
    explicit UserDefinedFilter(FIRFilterTypeTag tag);

    // The prototype resampled for ro output samples per symbol into out.
    virtual void Resample(VecCplx32& out, float ro) const;
    // complexTaps grown (centred) or cut (the middle taps) to n taps.
    virtual void ResizeTaps(int n);

    // Centred resize of complexTaps to n taps; growing pads the front with
    // zeros and the back with tail.
    void ResizeCentred(int n, Cplx32 tail);
    // The prototype's energy centroid (index), (L - 1)/2 for an empty or
    // zero prototype.
    double Centroid() const;
    // The prototype at fractional index f by sinc interpolation over at most
    // 401 taps around round(f); pi is the constant the sinc uses.
    Cplx32 Interpolate(double f, long long i0, double pi) const;
    // f rounded half away from zero.
    static long long NearestIndex(double f);
    // Designs complexTaps for the stored rates; tapCount and delay follow.
    void Redesign();

    float samplingRate = 0.0f;  // Hz
    float symbolRate = 0.0f;    // symbols/s
    float tapRate = 0.0f;       // prototype taps per symbol
    VecCplx32 prototype;
    bool userTapsSet = false;
    bool parametersSet = false;
    bool complexMark = false;
};

}  // namespace DSPL
