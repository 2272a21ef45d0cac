/*
 * Wraps one native spectrum engine behind managed arrays. Construction builds the work vectors and
 * then the engine; each Apply fills an input vector, runs the engine into the shared output vector
 * and copies that to the caller. Engine calls pass through Native, which refuses a disposed
 * object.
 */
#include "sigcore/managed/Spectrum.h"

#include <string>

#include "sigcore/managed/Helper.h"

namespace Quvenne::RF::VYX::DSPLWrapper {

Spectrum::Spectrum(int n) {
    Init();
    m_size = n;
    m_pDspl = std::make_unique<DSPL::Spectrum>(n);
}

Spectrum::Spectrum(int n, DsplWindowType window) : Spectrum(n, window, 0.0f) {}

Spectrum::Spectrum(int n, DsplWindowType window, float parameter) {
    // Init resets m_size and m_pDspl, so it has to run before both are set.
    Init();
    m_size = n;
    m_pDspl = std::make_unique<DSPL::Spectrum>(n, GetNativeWindowType(window), parameter);
}

Spectrum::~Spectrum() { Dispose(); }

void Spectrum::Init() {
    m_disposed = false;
    m_size = 0;
    m_pDspl.reset();
    m_vecCplx32In = std::make_unique<DSPL::VecCplx32>();
    m_vecReal32Out = std::make_unique<DSPL::VecReal32>();
    m_vecReal32In = std::make_unique<DSPL::VecReal32>();
}

DSPL::WindowType Spectrum::GetNativeWindowType(DsplWindowType window) {
    // The number passes through unchanged, so both enumerations must give each window the same
    // value.
    return static_cast<DSPL::WindowType>(static_cast<int>(window));
}

DSPL::Spectrum& Spectrum::Native(const char* call) const {
    if (m_disposed || !m_pDspl) throw System::ObjectDisposedException(std::string("Spectrum::") + call + ": the object is disposed.");
    return *m_pDspl;
}

void Spectrum::SetUnit(DSPL::PowerUnit unit) { Native("SetUnit").SetUnit(unit); }

int Spectrum::GetSize() const { return Native("GetSize").GetSize(); }

void Spectrum::Apply(Shared::FloatArray* out, const Shared::FloatArray* in) {
    // Fetched before any copying: after Dispose the work vectors are null, and this check throws
    // before they are dereferenced.
    DSPL::Spectrum& engine = Native("Apply");
    Helper::CopyFloat(in, *m_vecReal32In);
    engine.Apply(*m_vecReal32Out, *m_vecReal32In);
    Helper::CopyFloat(*m_vecReal32Out, out);
}

void Spectrum::Apply(Shared::FloatArray* out, const Shared::IQArray* in) {
    DSPL::Spectrum& engine = Native("Apply");
    Helper::CopyIQ32(in, *m_vecCplx32In);
    engine.Apply(*m_vecReal32Out, *m_vecCplx32In);
    Helper::CopyFloat(*m_vecReal32Out, out);
}

void Spectrum::Dispose() {
    if (m_disposed) return;
    m_pDspl.reset();
    m_vecCplx32In.reset();
    m_vecReal32Out.reset();
    m_vecReal32In.reset();
    m_disposed = true;
}

}  // namespace Quvenne::RF::VYX::DSPLWrapper
