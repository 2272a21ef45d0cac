#pragma once
// Spectral window: the base class of every window shape and itself the
// rectangular window.
//
// A window of n points is stored normalised to unit sum, so a spectrum of a
// windowed block reads amplitudes directly: a complex tone of amplitude a on
// a bin gives a in that bin.  The store holds each coefficient twice in a
// row, so that windowing a complex block is one real multiply over its 2n
// floats; a plain copy of the n coefficients serves the real forms.  Each
// window also carries a bandwidth constant in bins (GetEffectiveRBWScaling)
// with which the measurement code turns a resolution bandwidth into a
// transform length, and, where the shape has one, its shape parameter (the
// Gauss alpha, the Kaiser beta, the Taylor sidelobe level in dB).
//
// The shapes derive from this class and override the SetParameters pair;
// WindowFactory makes them by WindowType.  Set-up (constructors taking n,
// SetParameters) computes everything; Apply and the getters change nothing,
// so a window with coefficients may be applied from several threads at
// once.  SetParameters must not run concurrently with any other use.
#include "sigcore/SigCoreExport.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"

namespace DSPL {

class SIGCORE_EXPORT Window {
public:
    // The bandwidth constant of the shapes that do not set their own.
    static constexpr float DEFAULT_RBW_SCALING = 0.89f;

    // No coefficients, n = 0, parameter 0, constant 0.89.
    Window();
    // Shape parameter x, constant 0.89, then the rectangular coefficients
    // of n points.
    Window(int n, float x);
    Window(const Window& other);
    Window& operator=(const Window& other);
    virtual ~Window();

    // Rectangular coefficients 1/n.  The float of the second form is not
    // stored.  n <= 0 leaves the window without coefficients (for every
    // shape).
    virtual void SetParameters(int n);
    virtual void SetParameters(int n, float x);
    // Chooses the bandwidth constant from a frequency in Hz where the shape
    // has such a choice; nothing here.
    virtual void Set6dBBWParam(double x);
    // A new window of the same class with the same coefficients and fields;
    // the caller owns it.
    virtual Window* Clone() const;

    // out = in with sample k multiplied by coefficient k (both parts of a
    // complex sample).  out is resized to the size of in and may be in.
    // Only the first min(size, n) samples are weighted; samples past the
    // window's length pass unchanged.
    void Apply(VecCplx32& out, const VecCplx32& in) const;
    void Apply(VecCplx32& data) const;
    void Apply(VecReal32& out, const VecReal32& in) const;
    // The coefficients widened to double precision.
    void Apply(VecReal64& out, const VecReal64& in) const;

    // out receives the n coefficients.
    void GetCoefficients(VecReal32& out) const;
    // n once coefficients exist, 0 after ReleaseCoefficients.
    int GetSize() const { return m_store.GetSize() / 2; }
    // The bandwidth constant in bins.
    float GetEffectiveRBWScaling() const { return m_rbwScaling; }
    // Equivalent noise bandwidth in bins, n * sum(w^2) / sum(w)^2; raises
    // DSPLException 12001 when the coefficients sum to zero (also when the
    // window has none).
    float GetENBW() const;
    // 10 log10(GetENBW()) with the power-ratio sentinels (-9990 for a
    // negative value, the single-precision 1e-40 in place of 0).
    float GetPowerAdjustIndB() const;

    // Frees the coefficients (GetSize() is then 0); n and the constant stay.
    void ReleaseCoefficients();

protected:
    // The sum of the coefficients: 1 after any SetParameters.
    float GetNBScaleFactor() const;

    // For the shapes' set-up.
    void SetLength(int n) { m_length = n; }
    int GetLength() const { return m_length; }
    void SetShapeParameter(float x) { m_parameter = x; }
    float GetShapeParameter() const { return m_parameter; }
    void SetRBWScaling(float c) { m_rbwScaling = c; }

    // Every one of n coefficients set to value, not normalised (n <= 0: no
    // coefficients).
    void FillCoefficients(int n, float value);
    // Stores shape (n values, any scale) duplicated and normalised to unit
    // sum; an empty shape leaves the window without coefficients.  A shape
    // that sums to zero (a one-point Hann window) cannot be normalised and
    // gives the rectangular coefficients 1/n instead.
    void StoreShape(const VecReal32& shape);
    // The periodic cosine-sum shape sum_t a[t] cos(t * 2 pi i / n), t <
    // terms, of n points (period n, symmetric about n/2): evaluated in double
    // for i <= n/2 and mirrored, then stored as StoreShape does.  n <= 0: no
    // coefficients.
    void StoreCosineSum(int n, const double* a, int terms);

private:
    VecReal32 m_store;  // 2n: each coefficient twice in a row
    VecReal32 m_plain;  // the n coefficients
    int m_length = 0;
    float m_parameter = 0.0f;
    float m_rbwScaling = DEFAULT_RBW_SCALING;
};

}  // namespace DSPL
