#pragma once
// Integral user-defined filter: the phase pulse of a continuous-phase
// modulation whose frequency pulse is the caller's prototype filtering a
// one-symbol rectangle.  The prototype is resampled on a fine grid (at
// least 32 samples per symbol), convolved with a box one symbol wide and
// integrated; the taps are that running integral at the filter's own rate,
// scaled so that the last tap has magnitude 1.  The call-order rules are
// those of UserDefinedFilter; growing the taps pads the front with zeros and
// the back with the last tap.
//
// Apply superposes the step response held at its final value: out[n] =
// sum_k in[k] S(n - k + D), S(i) the taps for 0 <= i < M, the last tap
// from M on and 0 before 0, D = floor(fs * timeShift + delay + 0.5), so a
// train of symbol impulses becomes a continuous-phase trajectory.  The
// centre flag is ignored; the real form uses the real parts of the taps.
// Zero input samples cost one step of a running sum.
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/UserDefinedFilter.h"

namespace DSPL {

class SIGCORE_EXPORT IntegralUserDefinedFilter : public UserDefinedFilter {
public:
    IntegralUserDefinedFilter();
    IntegralUserDefinedFilter(const IntegralUserDefinedFilter&) = default;
    IntegralUserDefinedFilter& operator=(const IntegralUserDefinedFilter&) = default;
    ~IntegralUserDefinedFilter() override;

    using UserDefinedFilter::Apply;
    void Apply(VecCplx32& out, const VecCplx32& in, bool centre) override;
    void Apply(VecReal32& out, const VecReal32& in, bool centre) override;
    bool IsIntegralFilter() const override { return true; }

protected:
    void Resample(VecCplx32& out, float ro) const override;
    void ResizeTaps(int n) override;

private:
    // The sample offset D of the step responses.
    long long StepOffset() const;
    template <typename Vec>
    void HeldStepResponse(Vec& out, const Vec& in, Vec& work);

    VecReal32 heldReal;  // output work vector when out is in
    VecCplx32 heldCplx;
};

}  // namespace DSPL
