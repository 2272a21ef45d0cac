#pragma once
// The digital zoom of the binding layer: a native DigitalZoom made by
// Initialize for a recorded block's centre, span and sample rate, planned
// by SetParameters and run by GetSpectrum on managed arrays.  Before
// Initialize, SetParameters and GetSpectrum raise System::Exception
// "DigitalZoomMCpp.SetParameters - Not Initialized" and
// "DigitalZoomMCpp.GetSpectrum - Not Initialized".  Native errors leave
// translated (DSPLExceptionCatcher); after Dispose the operations return -1
// or nothing.  One thread at a time.
#include <memory>

#include "meascore/DigitalZoom.h"
#include "meascore/MeasCoreExport.h"
#include "meascore/managed/MeasCoreEnums.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/managed/VYXArray.h"

namespace Quvenne::RF::Talsen::MeasCore {

class MEASCORE_EXPORT DigitalZoomMCpp {
public:
    DigitalZoomMCpp() = default;
    DigitalZoomMCpp(const DigitalZoomMCpp&) = delete;
    DigitalZoomMCpp& operator=(const DigitalZoomMCpp&) = delete;
    ~DigitalZoomMCpp();
    void Dispose();

    void Initialize(double origCenterFreq, double origSpan, double origSampFreq);
    // The required input length, or -1 for a band outside the source.
    int SetParameters(double reqCenterFreq, double reqSpan, double reqRBW, WindowType window, double windowParameter);
    // The spectrum of iq across the band and its point spacing (Hz).
    void GetSpectrum(VYX::Shared::FloatArray* spectrum, double& spacing, const VYX::Shared::IQArray* iq);

private:
    DSPL::DigitalZoom& Native(const char* call);

    bool m_disposed = false;
    std::unique_ptr<DSPL::DigitalZoom> m_native;
    DSPL::VecCplx32 m_iq;
    DSPL::VecReal32 m_spectrum;
};

}  // namespace Quvenne::RF::Talsen::MeasCore
