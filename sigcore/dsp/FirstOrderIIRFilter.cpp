/*
 * Filters a block with the state in a local double, written back once after the loop.
 */
#include "sigcore/dsp/FirstOrderIIRFilter.h"

namespace DSPL {

FirstOrderIIRFilter::FirstOrderIIRFilter(float newB0, float newB1, float newA1)
    : b0(newB0), b1(newB1), a1(newA1) {}

void FirstOrderIIRFilter::SetTaps(float newB0, float newB1, float newA1) {
    b0 = newB0;
    b1 = newB1;
    a1 = newA1;
}

void FirstOrderIIRFilter::Apply(VecReal32& out, const VecReal32& in) {
    const int n = in.GetSize();
    if (&out != &in) out.Resize(n);
    const float* x = in.DataPtr();
    float* y = out.DataPtr();
    const double c0 = b0, c1 = b1, d1 = a1;
    double s = state;
    for (int i = 0; i < n; ++i) {
        const double w = static_cast<double>(x[i]) - d1 * s;
        // Needs the old s, so it comes before the update. With (1, -1, -0.5) and a constant input
        // of 1, the outputs are 1, 0.5, 0.25.
        y[i] = static_cast<float>(c0 * w + c1 * s);
        s = w;
    }
    state = s;
}

}  // namespace DSPL
