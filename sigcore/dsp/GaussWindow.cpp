/*
 * Computes half of a symmetric Gaussian, mirrors it and hands the raw shape to the base class
 * through StoreShape.
 */
#include "sigcore/dsp/GaussWindow.h"

#include "sigcore/math/MathUtils.h"

namespace DSPL {

GaussWindow::GaussWindow() {
    SetRBWScaling(RBW_SCALING);
    SetShapeParameter(DEFAULT_ALPHA);
}

GaussWindow::GaussWindow(int n) : GaussWindow() { GaussWindow::SetParameters(n, DEFAULT_ALPHA); }

GaussWindow::~GaussWindow() = default;

void GaussWindow::SetParameters(int n) { GaussWindow::SetParameters(n, DEFAULT_ALPHA); }

void GaussWindow::SetParameters(int n, float alpha) {
    SetShapeParameter(alpha);
    VecReal32 shape(n > 0 ? n : 0);
    // Rounded up so that an odd n includes its middle point, which is written twice with the same
    // value. For n of 0 or less the loop does not run.
    const int half = n / 2 + n % 2;
    const double centre = (n - 1) * 0.5;
    const double length = n;
    const float k = -2.0f * alpha * alpha;
    for (int i = 0; i < half; ++i) {
        // For n = 5 and alpha 3.5, i = 0 gives t = -0.4 and exp(-24.5 * 0.16), about 0.02.
        const double t = (i - centre) / length;
        // The kernel exponential (an underflow gives the smallest normal
        // double, which rounds to 0 in float).
        const auto g = static_cast<float>(MathUtils::Exp(static_cast<double>(k) * t * t));
        shape[i] = g;
        shape[n - 1 - i] = g;
    }
    StoreShape(shape);
}

Window* GaussWindow::Clone() const { return new GaussWindow(*this); }

}  // namespace DSPL
