#pragma once
// Spectrum engine: one block of n samples to an n-point magnitude spectrum
// with zero frequency in the centre (bin n/2; for odd n bin (n-1)/2):
// window, forward transform, magnitude, FFT shift, then 20 log10 (dBV of the
// magnitude, unit PowerUnitIndB, the default) or the linear magnitude (any
// other unit).  The device libraries use it for power and tone-amplitude
// estimates from ADC captures.  The dB values are 10 log10 of the squared
// magnitudes (TargetLibLog::MagdBV_32fc): the dBV of the magnitudes to within
// the logarithm's accuracy, with the guard of UnitConversion::Volt2dBV for
// zero bins (about -800).
//
// The window is normalised to unit sum and the transform is not scaled, so
// a complex exponential of amplitude a on a bin reads a in that bin and a
// real sinusoid of amplitude a reads a/2 in each of its two bins.
//
// The engine owns its window and transform and keeps its work vectors, so
// repeated calls on blocks of n samples allocate nothing once out has grown
// to n.  A window type the factory does not build (Blackman, ..., None)
// gives the rectangular window, which keeps that amplitude scale.  One
// thread at a time per engine; separate engines are independent.
#include <memory>

#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/FT.h"
#include "sigcore/dsp/Window.h"
#include "sigcore/dsp/WindowType.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/math/UnitConversion.h"

namespace DSPL {

class SIGCORE_EXPORT Spectrum {
public:
    // Blackman-Harris window.
    explicit Spectrum(int n);
    // The window of the given type, set up with SetParameters(n, x): x is
    // the Gauss alpha or the Kaiser beta, ignored by the cosine-sum shapes.
    Spectrum(int n, WindowType type, float x);
    // Copies get a window of the same class and a transform of their own.
    Spectrum(const Spectrum& other);
    Spectrum& operator=(const Spectrum& other);
    virtual ~Spectrum();

    // The unit of the following calls.
    void SetUnit(PowerUnit unit) { m_unit = unit; }
    int GetSize() const { return m_size; }

    // out: the centred spectrum of in, sized to in (n samples expected).
    void Apply(VecReal32& out, const VecCplx32& in);
    // A real block: the full conjugate-symmetric spectrum.
    void Apply(VecReal32& out, const VecReal32& in);
    // n complex samples as two arrays of n floats: real and imaginary parts.
    void Apply(VecReal32& out, const float* re, const float* im);

private:
    // Magnitude, shift and unit of the spectrum in m_spectrum, into out.
    void Finish(VecReal32& out);

    int m_size;
    std::unique_ptr<Window> m_window;
    float m_parameter;
    std::unique_ptr<FT> m_ft;
    PowerUnit m_unit = PowerUnitIndB;
    VecCplx32 m_windowed;
    VecReal32 m_windowedReal;
    VecCplx32 m_spectrum;
};

}  // namespace DSPL
