/*
 * Builds normalised window coefficients and multiplies sample blocks by them. Set-up ends in
 * FillCoefficients or StoreShape, which write m_store and m_plain together; the two must stay in
 * step, because the complex forms and GetSize read the first while the real forms read the second.
 * The cosine-sum shapes reach StoreShape through StoreCosineSum. Apply limits itself to GetSize,
 * so a window without coefficients passes data through unchanged.
 */
#include "sigcore/dsp/Window.h"

#include <algorithm>
#include <cmath>

#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/infra/VecUtils.h"
#include "sigcore/math/MathConstants.h"
#include "sigcore/math/UnitConversion.h"

namespace DSPL {

namespace {

// The float view of a complex block: 2n values, real and imaginary parts.
float* Floats(VecCplx32& v) { return reinterpret_cast<float*>(v.DataPtr()); }

}  // namespace

Window::Window() = default;

Window::Window(int n, float x) : m_parameter(x) { Window::SetParameters(n); }

Window::Window(const Window& other) = default;

Window& Window::operator=(const Window& other) = default;

Window::~Window() = default;

void Window::SetParameters(int n) { FillCoefficients(n, n > 0 ? 1.0f / static_cast<float>(n) : 0.0f); }

// The qualified call stays with the rectangular version even when the object is of a derived class
// that overrides the one-argument form.
void Window::SetParameters(int n, float) { Window::SetParameters(n); }

void Window::Set6dBBWParam(double) {}

// Copies just the Window part, so a derived class has to override this to keep its own type.
Window* Window::Clone() const { return new Window(*this); }

void Window::FillCoefficients(int n, float value) {
    m_length = n > 0 ? n : 0;
    m_store.Resize(2 * m_length);
    TargetLib::Set_32f(value, m_store.DataPtr(), 2 * m_length);
    m_plain.Resize(m_length);
    TargetLib::Set_32f(value, m_plain.DataPtr(), m_length);
}

void Window::StoreShape(const VecReal32& shape) {
    const int n = shape.GetSize();
    m_length = n;
    // The sum runs over both copies of each value, hence the halving below. Shape 1, 3 is stored
    // as 1, 1, 3, 3 with sum 8; scaling by 1/4 gives 0.25, 0.25, 0.75, 0.75, and every second
    // value gives m_plain 0.25, 0.75.
    VecUtils::Duplicate(m_store, shape, 2);
    float sum = 0.0f;
    TargetLib::Sum_32f(m_store.DataPtr(), 2 * n, &sum);
    if (sum == 0.0f) {
        FillCoefficients(n, n > 0 ? 1.0f / static_cast<float>(n) : 0.0f);
        return;
    }
    TargetLib::MulC_32f_I(1.0f / (sum * 0.5f), m_store.DataPtr(), 2 * n);
    VecUtils::Downsample(m_plain, m_store, 2, 0);
}

void Window::StoreCosineSum(int n, const double* a, int terms) {
    VecReal32 shape(n > 0 ? n : 0);
    for (int i = 0; i <= n / 2 && n > 0; ++i) {
        const double theta = i * TWO_PI / n;
        double w = 0.0;
        for (int t = 0; t < terms; ++t) w += a[t] * std::cos(t * theta);
        shape[i] = static_cast<float>(w);
        // Point 0 has no mirror partner: n - 0 would be one past the end. For n = 4, i = 1 also
        // fills point 3 and i = 2 writes itself again. Terms 0.5, -0.5 give 0, 0.5, 1, 0.5.
        if (i >= 1) shape[n - i] = shape[i];
    }
    StoreShape(shape);
}

void Window::Apply(VecCplx32& out, const VecCplx32& in) const {
    if (&out == &in) {
        Apply(out);
        return;
    }
    const int n = in.GetSize();
    const int count = std::min(n, GetSize());
    const Cplx32* src = in.DataPtr();
    out.Resize(n);
    // Counts floats here but complex samples in the copy: 10 samples and an 8-point window mean 16
    // products and 2 samples copied.
    TargetLib::Mul_32f(m_store.DataPtr(), reinterpret_cast<const float*>(src), Floats(out), 2 * count);
    TargetLib::Copy_32fc(src + count, out.DataPtr(count), n - count);
}

void Window::Apply(VecCplx32& data) const {
    const int count = std::min(data.GetSize(), GetSize());
    TargetLib::Mul_32f_I(m_store.DataPtr(), Floats(data), 2 * count);
}

void Window::Apply(VecReal32& out, const VecReal32& in) const {
    const int n = in.GetSize();
    const int count = std::min(n, GetSize());
    if (&out == &in) {
        TargetLib::Mul_32f_I(m_plain.DataPtr(), out.DataPtr(), count);
        return;
    }
    const float* src = in.DataPtr();
    out.Resize(n);
    TargetLib::Mul_32f(m_plain.DataPtr(), src, out.DataPtr(), count);
    TargetLib::Copy_32f(src + count, out.DataPtr(count), n - count);
}

void Window::Apply(VecReal64& out, const VecReal64& in) const {
    if (&out != &in) out = in;
    // The widened copy is local, so concurrent calls on one window share no scratch memory, at the
    // cost of a conversion per call.
    VecReal64 wide;
    VecUtils::Convert(wide, m_plain);
    TargetLib::Mul_64f_I(wide.DataPtr(), out.DataPtr(), std::min(out.GetSize(), GetSize()));
}

void Window::GetCoefficients(VecReal32& out) const { out = m_plain; }

float Window::GetNBScaleFactor() const {
    float sum = 0.0f;
    TargetLib::Sum_32f(m_store.DataPtr(), m_store.GetSize(), &sum);
    return sum * 0.5f;
}

float Window::GetENBW() const {
    const int n = GetSize();
    // Works on a copy, normalised again so that the result does not depend on the stored scale.
    // Coefficients 0, 0.25, 0.5, 0.25 have squares summing to 0.375, and times n = 4 that gives
    // 1.5 bins.
    VecReal32 c(m_plain);
    float sum = 0.0f;
    TargetLib::Sum_32f(c.DataPtr(), n, &sum);
    if (sum == 0.0f) DSPL_THROW(DSPL_ERR_DIVIDE_BY_ZERO);
    TargetLib::DivC_32f_I(sum, c.DataPtr(), n);
    TargetLib::Sqr_32f_I(c.DataPtr(), n);
    float squares = 0.0f;
    TargetLib::Sum_32f(c.DataPtr(), n, &squares);
    return static_cast<float>(n) * squares;
}

float Window::GetPowerAdjustIndB() const {
    return static_cast<float>(UnitConversion::PowerRatio2dB(static_cast<double>(GetENBW())));
}

void Window::ReleaseCoefficients() {
    // m_length is left alone, so GetLength still returns the old n while GetSize, derived from
    // m_store, returns 0.
    m_store.Del();
    m_plain.Del();
}

}  // namespace DSPL
