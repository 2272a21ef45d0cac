/*
 * Owns a native zoom object tied to one source band and runs spectra through it. Initialize must
 * come first, then SetParameters, then GetSpectrum, which copies the samples in, applies the zoom
 * and copies the spectrum out.
 */
#include "meascore/managed/DigitalZoomMCpp.h"

#include <string>

#include "sigcore/managed/DSPLExceptionCatcher.h"
#include "sigcore/managed/Helper.h"
#include "sigcore/managed/RuntimeExceptions.h"

namespace Quvenne::RF::Talsen::MeasCore {

using VYX::DSPLWrapper::DSPLExceptionCatcher;
using VYX::DSPLWrapper::Helper;

DigitalZoomMCpp::~DigitalZoomMCpp() { Dispose(); }

void DigitalZoomMCpp::Dispose() {
    if (m_disposed) return;
    m_native.reset();
    m_disposed = true;
}

void DigitalZoomMCpp::Initialize(double origCenterFreq, double origSpan, double origSampFreq) {
    if (m_disposed) return;
    // The new object is complete before it replaces the old one, so a failing construction leaves
    // the earlier zoom in use.
    m_native = DSPLExceptionCatcher::Translated(
        [&] { return std::make_unique<DSPL::DigitalZoom>(origCenterFreq, origSpan, origSampFreq); });
}

// Callers test m_disposed first: Dispose also empties the pointer, and without that test a
// disposed object would raise this exception.
DSPL::DigitalZoom& DigitalZoomMCpp::Native(const char* call) {
    if (!m_native) throw System::Exception(std::string("DigitalZoomMCpp.") + call + " - Not Initialized");
    return *m_native;
}

int DigitalZoomMCpp::SetParameters(double reqCenterFreq, double reqSpan, double reqRBW, WindowType window,
                                   double windowParameter) {
    if (m_disposed) return -1;
    DSPL::DigitalZoom& zoom = Native("SetParameters");
    return DSPLExceptionCatcher::Translated([&] {
        // The window type crosses by number, so both enumerations must keep matching values.
        return zoom.SetParameters(reqCenterFreq, reqSpan, reqRBW, static_cast<DSPL::WindowType>(static_cast<int>(window)),
                                  windowParameter);
    });
}

void DigitalZoomMCpp::GetSpectrum(VYX::Shared::FloatArray* spectrum, double& spacing,
                                  const VYX::Shared::IQArray* iq) {
    if (m_disposed) return;
    DSPL::DigitalZoom& zoom = Native("GetSpectrum");
    Helper::CopyIQ32(iq, m_iq);
    DSPLExceptionCatcher::Translated([&] { zoom.Apply(m_spectrum, spacing, m_iq); });
    Helper::CopyFloat(m_spectrum, spectrum);
}

}  // namespace Quvenne::RF::Talsen::MeasCore
