/*
 * Forwards filter design calls to a native filter and copies the resulting taps into the caller's
 * managed arrays. Instance methods ask Usable first and leave the native object alone after
 * Dispose; the static ones need no instance. Instance designs land in m_coef or m_quantized, which
 * later calls overwrite, and are copied out only once the native call has succeeded.
 */
#include "meascore/managed/RBWFilter.h"

#include "sigcore/managed/DSPLExceptionCatcher.h"
#include "sigcore/managed/Helper.h"

namespace Quvenne::RF::Talsen::MeasCore {

using VYX::DSPLWrapper::DSPLExceptionCatcher;
using VYX::DSPLWrapper::Helper;

// The native filter is built inside the translated lambda so that an error in its constructor also
// leaves translated; no RBWFilter exists then, and its destructor does not run.
RBWFilter::RBWFilter(float maxSpan, float maxFreq)
    : m_native(DSPLExceptionCatcher::Translated([&] { return std::make_unique<DSPL::RBWFilter>(maxSpan, maxFreq); })) {}

RBWFilter::~RBWFilter() { Dispose(); }

void RBWFilter::Dispose() {
    if (m_disposed) return;
    m_native.reset();
    m_disposed = true;
}

float RBWFilter::GetMaxRBW() { return Usable() ? m_native->GetMaxRBW() : 0.0f; }

float RBWFilter::GetMaxRBW(float sampleRate) { return Usable() ? m_native->GetMaxRBW(sampleRate) : 0.0f; }

void RBWFilter::GetDefaultCoef(UIntArray* coef, int tapCount, int bits) {
    DSPL::VecUInt32 taps;
    DSPLExceptionCatcher::Translated([&] { DSPL::RBWFilter::GetDefaultCoef(taps, tapCount, bits); });
    Helper::CopyUInt(taps, coef);
}

void RBWFilter::GetDefaultCoef(FloatArray* coef, int tapCount) {
    DSPL::VecReal32 taps;
    DSPLExceptionCatcher::Translated([&] { DSPL::RBWFilter::GetDefaultCoef(taps, tapCount); });
    Helper::CopyFloat(taps, coef);
}

void RBWFilter::GetDefaultProperties(float& gain, float& delay) { DSPL::RBWFilter::GetDefaultProperties(gain, delay); }

void RBWFilter::GetDecimationFactor(long long& factor, float& decimatedRate, float sourceRate, float bandwidth) {
    factor = 0;
    decimatedRate = 0.0f;
    if (!Usable()) return;
    // The native call fills a std::int64_t, which is not the same type as long long on every
    // platform, hence the local. If the call throws, factor stays 0.
    std::int64_t d = 0;
    DSPLExceptionCatcher::Translated([&] { m_native->GetDecimationFactor(d, decimatedRate, sourceRate, bandwidth); });
    factor = d;
}

// A throw in the native design skips the copy, so coef keeps its earlier contents.
void RBWFilter::Apply(FloatArray* coef, float sampleRate, float bandwidth, int tapCount) {
    if (!Usable()) return;
    DSPLExceptionCatcher::Translated([&] { m_native->Apply(m_coef, sampleRate, bandwidth, tapCount); });
    Helper::CopyFloat(m_coef, coef);
}

void RBWFilter::Apply(UIntArray* coef, float sampleRate, float bandwidth, int tapCount, int bits) {
    if (!Usable()) return;
    DSPLExceptionCatcher::Translated([&] { m_native->Apply(m_quantized, sampleRate, bandwidth, tapCount, bits); });
    Helper::CopyUInt(m_quantized, coef);
}

// Shares m_quantized with the quantised Apply; both copy their taps out before returning, so
// neither relies on what the other left there.
void RBWFilter::GetQuantizedCoefZSO(UIntArray* coef, float sampleRate, float bandwidth, int tapCount, int bits) {
    if (!Usable()) return;
    DSPLExceptionCatcher::Translated(
        [&] { m_native->GetQuantizedCoefZSO(m_quantized, sampleRate, bandwidth, tapCount, bits); });
    Helper::CopyUInt(m_quantized, coef);
}

void RBWFilter::GetProperties(float& gain, float& delay) {
    gain = delay = 0.0f;
    if (Usable()) m_native->GetProperties(gain, delay);
}

void RBWFilter::GetMeasBW(float& measBW, float& possibleRBW, float requestedRBW, double maxFreq, float usableRatio) {
    DSPLExceptionCatcher::Translated(
        [&] { DSPL::RBWFilter::GetMeasBW(measBW, possibleRBW, requestedRBW, maxFreq, usableRatio); });
}

}  // namespace Quvenne::RF::Talsen::MeasCore
