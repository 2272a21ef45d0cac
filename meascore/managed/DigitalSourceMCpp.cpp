/*
 * Wraps a native digital source and tracks how far its set-up has gone. Initialize creates the
 * object, SetSource describes the input, SetParameters plans the output, and the output queries
 * rely on that plan. The checks only report a wrong order; the Usable tests behind them are what
 * stop a call from reaching a null native object.
 */
#include "meascore/managed/DigitalSourceMCpp.h"

#include <string>

#include "meascore/managed/Debug.h"
#include "sigcore/managed/DSPLExceptionCatcher.h"
#include "sigcore/managed/Helper.h"

namespace Quvenne::RF::Talsen::MeasCore {

using System::Diagnostics::Debug;
using VYX::DSPLWrapper::DSPLExceptionCatcher;
using VYX::DSPLWrapper::Helper;

DigitalSourceMCpp::~DigitalSourceMCpp() { Dispose(); }

void DigitalSourceMCpp::Dispose() {
    if (m_disposed) return;
    m_native.reset();
    m_disposed = true;
}

void DigitalSourceMCpp::CheckInitialized(const char* call) const {
    Debug::Assert(m_native && !m_disposed, std::string("DigitalSourceMCpp.") + call + " - Not Initialized");
}

// Includes the initialisation check, so a query made before Initialize reports two failures. Any
// stored result other than kNoParameters counts as planned, whatever its meaning.
void DigitalSourceMCpp::CheckParameters(const char* call) const {
    CheckInitialized(call);
    Debug::Assert(m_setParametersResult != kNoParameters,
                  std::string("DigitalSourceMCpp.") + call + " - SetParameters not called after SetSource");
}

void DigitalSourceMCpp::Initialize() {
    Debug::Assert(!m_disposed, "DigitalSourceMCpp.Initialize - disposed");
    if (m_disposed) return;
    // The new object knows nothing of an earlier source or plan, so the recorded state is reset
    // with it and the sequence starts again from SetSource.
    m_native = std::make_unique<DSPL::DigitalSource>();
    m_sourceSpan = -1.0;
    m_sourceSet = false;
    m_setParametersResult = kNoParameters;
}

bool DigitalSourceMCpp::SetSource(double centerFreq, double span, double sampFreq) {
    CheckInitialized("SetSource");
    if (!Usable()) return false;
    if (!(span > 0.0) && sampFreq < span && centerFreq - span / 2.0 < 0.0) return false;
    DSPLExceptionCatcher::Translated([&] { m_native->SetSource(centerFreq, span, sampFreq); });
    // Recorded only after the native call returns: if it throws, the previous span and plan result
    // stay. Clearing the result forces a new SetParameters before the queries pass their check.
    m_sourceSpan = span;
    m_sourceSet = true;
    m_setParametersResult = kNoParameters;
    return true;
}

int DigitalSourceMCpp::SetParameters(double centerFreq, double span) {
    CheckInitialized("SetParameters");
    Debug::Assert(m_sourceSet, "DigitalSourceMCpp.SetParameters - SetSource not called");
    if (!Usable()) return 0;
    // If the native call throws, the assignment does not happen and the earlier result is kept.
    m_setParametersResult = DSPLExceptionCatcher::Translated([&] { return m_native->SetParameters(centerFreq, span); });
    return m_setParametersResult;
}

double DigitalSourceMCpp::GetSampFreq() {
    CheckParameters("GetSampFreq");
    return Usable() ? m_native->GetSampFreq() : 0.0;
}

long long DigitalSourceMCpp::GetRequiredOrigDataLen(long long outLen) {
    CheckParameters("GetRequiredOrigDataLen");
    if (!Usable()) return 0;
    return DSPLExceptionCatcher::Translated([&] { return static_cast<long long>(m_native->GetRequiredOrigDataLen(outLen)); });
}

int DigitalSourceMCpp::GetPrePostChargeSamples() {
    CheckParameters("GetPrePostChargeSamples");
    if (!Usable()) return 0;
    return DSPLExceptionCatcher::Translated([&] { return m_native->GetPreChargeTime(); });
}

void DigitalSourceMCpp::GetOutputParameters(double& sampFreq, long long& outLen, long long inLen) {
    CheckParameters("GetOutputParameters");
    // Cleared first so that an unusable object answers zeros instead of whatever the caller's
    // variables held.
    sampFreq = 0.0;
    outLen = 0;
    if (!Usable()) return;
    // A std::int64_t may be a different type from long long, and a reference to one cannot bind to
    // the other, hence the local. If the native call throws, outLen stays 0.
    std::int64_t n = 0;
    DSPLExceptionCatcher::Translated([&] { m_native->GetOutputParameters(sampFreq, n, inLen); });
    outLen = n;
}

// Needs only Initialize; no source or plan is checked here.
double DigitalSourceMCpp::GetMaxspan(double samplingFrequency) {
    CheckInitialized("GetMaxspan");
    if (!Usable()) return 0.0;
    return DSPLExceptionCatcher::Translated([&] { return m_native->GetMaxSpanLimit(samplingFrequency); });
}

// Each call starts a new stream. To continue one across blocks, use the overload with a phase
// offset and pass first as false.
void DigitalSourceMCpp::Apply(VYX::Shared::IQArray* out, const VYX::Shared::IQArray* in) {
    Apply(out, in, 0.0, true);
}

void DigitalSourceMCpp::Apply(VYX::Shared::IQArray* out, const VYX::Shared::IQArray* in, double phaseOffset,
                              bool first) {
    CheckInitialized("Apply");
    if (!Usable()) return;
    Helper::CopyIQ32(in, m_in);
    DSPLExceptionCatcher::Translated([&] { m_native->Apply(m_out, m_in, first, phaseOffset); });
    // Copied last, so a native error leaves the caller's output array unwritten.
    Helper::CopyIQ32(m_out, out);
}

void DigitalSourceMCpp::Apply(VYX::Shared::IQArray* out, const VYX::Shared::FloatArray* in, double phaseOffset,
                              bool first) {
    CheckInitialized("Apply");
    if (!Usable()) return;
    // Real input has its own buffer, but the result goes through the same m_out as complex input.
    Helper::CopyFloat(in, m_realIn);
    DSPLExceptionCatcher::Translated([&] { m_native->Apply(m_out, m_realIn, first, phaseOffset); });
    Helper::CopyIQ32(m_out, out);
}

}  // namespace Quvenne::RF::Talsen::MeasCore
