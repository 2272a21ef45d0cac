#include "sigcore/dsp/Spectrum.h"

#include "sigcore/dsp/WindowFactory.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/infra/TargetLibLog.h"

namespace DSPL {

namespace {

// The engine's window: the factory's, or the rectangular window where the
// factory builds none.
std::unique_ptr<Window> MakeEngineWindow(WindowType type, int n, float x) {
    std::unique_ptr<Window> w(WindowFactory::MakeWindow(type));
    if (!w) w = std::make_unique<Window>();
    w->SetParameters(n, x);
    return w;
}

std::unique_ptr<FT> MakeEngineTransform() { return std::make_unique<FT>(FftScaleInvByN, DSPLAlgAccurate); }

}  // namespace

Spectrum::Spectrum(int n) : Spectrum(n, BlackmanHarris, 0.0f) {}

Spectrum::Spectrum(int n, WindowType type, float x)
    : m_size(n),
      m_window(MakeEngineWindow(type, n, x)),
      m_parameter(x),
      m_ft(MakeEngineTransform()),
      m_windowed(n > 0 ? n : 0),
      m_spectrum(n > 0 ? n : 0) {}

Spectrum::Spectrum(const Spectrum& other)
    : m_size(other.m_size),
      m_window(other.m_window->Clone()),
      m_parameter(other.m_parameter),
      m_ft(MakeEngineTransform()),
      m_unit(other.m_unit),
      m_windowed(other.m_windowed),
      m_windowedReal(other.m_windowedReal),
      m_spectrum(other.m_spectrum) {}

Spectrum& Spectrum::operator=(const Spectrum& other) {
    if (this != &other) {
        m_size = other.m_size;
        m_window.reset(other.m_window->Clone());
        m_parameter = other.m_parameter;
        m_ft = MakeEngineTransform();
        m_unit = other.m_unit;
        m_windowed = other.m_windowed;
        m_windowedReal = other.m_windowedReal;
        m_spectrum = other.m_spectrum;
    }
    return *this;
}

Spectrum::~Spectrum() = default;

void Spectrum::Apply(VecReal32& out, const VecCplx32& in) {
    m_window->Apply(m_windowed, in);
    m_ft->Forward(m_spectrum, m_windowed);
    Finish(out);
}

void Spectrum::Apply(VecReal32& out, const VecReal32& in) {
    m_window->Apply(m_windowedReal, in);
    m_ft->Forward(m_spectrum, m_windowedReal);
    Finish(out);
}

void Spectrum::Apply(VecReal32& out, const float* re, const float* im) {
    m_windowed.Resize(m_size > 0 ? m_size : 0);
    TargetLib::RealToCplx_32f(re, im, m_windowed.DataPtr(), m_windowed.GetSize());
    m_window->Apply(m_windowed);
    m_ft->Forward(m_spectrum, m_windowed);
    Finish(out);
}

void Spectrum::Finish(VecReal32& out) {
    // The values go straight to their shifted places: bin h .. n-1 to the
    // front, bin 0 .. h-1 after them (the FFT shift rule).  In dB they are
    // the dBV of the magnitudes, taken from the squared magnitudes in one
    // pass (TargetLibLog::MagdBV_32fc).
    const int n = m_spectrum.GetSize();
    const int h = n / 2 + n % 2;
    out.Resize(n);
    const auto bins = m_unit == PowerUnitIndB ? &TargetLibLog::MagdBV_32fc : &TargetLib::Mag_32fc;
    bins(m_spectrum.DataPtr(h), out.DataPtr(), n - h);
    bins(m_spectrum.DataPtr(), out.DataPtr(n - h), h);
}

}  // namespace DSPL
