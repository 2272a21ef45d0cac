#pragma once
// The spectrum engine of the binding layer: owns a native DSPL::Spectrum
// and its three work vectors; each Apply copies the managed block in, runs
// the native engine and copies the centred spectrum back (out's Count
// becomes the result's length).  Native errors are not translated.
//
// Dispose releases the native objects once (a second call does nothing);
// the destructor disposes too.  Any later call raises
// ObjectDisposedException.  Not copyable: a wrapper is one handle on its
// native engine.  One thread at a time per object.
#include <memory>

#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/Spectrum.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/managed/DsplWindowType.h"
#include "sigcore/managed/VYXArray.h"
#include "sigcore/math/UnitConversion.h"

namespace Quvenne::RF::VYX::DSPLWrapper {

class SIGCORE_EXPORT Spectrum {
public:
    // The native engine's default (Blackman-Harris) window.
    explicit Spectrum(int n);
    // The window by its number, with parameter 0.
    Spectrum(int n, DsplWindowType window);
    // parameter: the Gauss alpha or the Kaiser beta.
    Spectrum(int n, DsplWindowType window, float parameter);
    Spectrum(const Spectrum&) = delete;
    Spectrum& operator=(const Spectrum&) = delete;
    ~Spectrum();

    void SetUnit(DSPL::PowerUnit unit);
    int GetSize() const;

    // (out, in): the spectrum of a real or a complex block.
    void Apply(Shared::FloatArray* out, const Shared::FloatArray* in);
    void Apply(Shared::FloatArray* out, const Shared::IQArray* in);

    void Dispose();

private:
    // Clears the fields and creates the three empty work vectors.
    void Init();
    static DSPL::WindowType GetNativeWindowType(DsplWindowType window);
    DSPL::Spectrum& Native(const char* call) const;

    bool m_disposed = false;
    int m_size = 0;
    std::unique_ptr<DSPL::Spectrum> m_pDspl;
    std::unique_ptr<DSPL::VecCplx32> m_vecCplx32In;
    std::unique_ptr<DSPL::VecReal32> m_vecReal32Out;
    std::unique_ptr<DSPL::VecReal32> m_vecReal32In;
};

}  // namespace Quvenne::RF::VYX::DSPLWrapper
