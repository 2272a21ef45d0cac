#pragma once
// General first-order recursive section H(z) = (b0 + b1 z^-1) / (1 + a1 z^-1)
// with one sample of state, for real signals processed in consecutive
// blocks; with (1, -1, a1 slightly above -1) it is the DC blocker of the
// audio demodulation.  Direct form II: w = x - a1 * state, y = b0 * w +
// b1 * state, state = w.  The state and the sums are held in double
// precision: for a DC blocker w settles near 1 / (1 + a1), about a thousand,
// and the output is the small difference of two such values, which single
// precision would leave stuck at a residual of several percent instead of
// decaying to 0.  A plain value: copies carry the state.  One thread at a
// time.
#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/VecReal32.h"

namespace DSPL {

class SIGCORE_EXPORT FirstOrderIIRFilter {
public:
    FirstOrderIIRFilter() = default;
    FirstOrderIIRFilter(float b0, float b1, float a1);
    FirstOrderIIRFilter(const FirstOrderIIRFilter&) = default;
    FirstOrderIIRFilter& operator=(const FirstOrderIIRFilter&) = default;
    virtual ~FirstOrderIIRFilter() = default;

    // New coefficients; the state is kept, so the stream runs on.
    void SetTaps(float b0, float b1, float a1);
    // The state becomes 0: a fresh stream.
    void Flush() { state = 0.0; }

    // out is resized to the size of in; out may be in.  The state carries
    // into the next call.
    void Apply(VecReal32& out, const VecReal32& in);

private:
    float b0 = 0.0f;
    float b1 = 0.0f;
    float a1 = 0.0f;
    double state = 0.0;  // w of the previous sample
};

}  // namespace DSPL
