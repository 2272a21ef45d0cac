/*
 * Wraps one DSPL::SWZeroSpan and runs the calls on it through DSPLExceptionCatcher::Translated.
 * createSWZeroSpan has to come first, since Init and Apply throw without the object it builds.
 * After Dispose these calls do no work, and createSWZeroSpan reports zeros. The decimation and
 * maximum RBW queries do not need the object.
 */
#include "meascore/managed/AmpVsTime.h"

#include <cstdint>
#include <string>

#include "sigcore/managed/DSPLExceptionCatcher.h"
#include "sigcore/managed/Helper.h"
#include "sigcore/managed/RuntimeExceptions.h"

namespace Quvenne::RF::Talsen::MeasCore {

using VYX::DSPLWrapper::DSPLExceptionCatcher;
using VYX::DSPLWrapper::Helper;

AmpVsTime::~AmpVsTime() { Dispose(); }

void AmpVsTime::Dispose() {
    if (m_disposed) return;
    m_native.reset();
    m_disposed = true;
}

int AmpVsTime::GetDecimationRate(long long& decimation, double& outputRate, double inputRate, double bandwidth) {
    // The native call takes std::int64_t by reference, which need not be the same type as long
    // long, so the value goes through a local.
    std::int64_t factor = 0;
    const int result = DSPLExceptionCatcher::Translated(
        [&] { return DSPL::SWZeroSpan::GetDecimationFactor(factor, outputRate, inputRate, bandwidth); });
    decimation = factor;
    return result;
}

double AmpVsTime::GetMaxRBW(double sampleRate) { return DSPL::SWZeroSpan::GetMaxRBW(sampleRate); }

double AmpVsTime::GetMaxRBW(double sampleRate, double maxRate) {
    return DSPL::SWZeroSpan::GetMaxRBW(sampleRate, maxRate);
}

void AmpVsTime::createSWZeroSpan(double maxSpan, double maxFreq, double filterBandwidth, long long decimationFactor,
                                 double& outputFrequency, long long& preCharge) {
    if (m_disposed) {
        outputFrequency = 0.0;
        preCharge = 0;
        return;
    }
    const BuildInputs inputs{maxSpan, maxFreq, filterBandwidth, decimationFactor};
    // m_built means something only once an object exists, hence the null test first. Repeating the
    // same four inputs keeps the object and answers with the remembered outputs.
    if (!m_native || !(inputs == m_built)) {
        // Built and planned aside: a refused plan leaves the object in use.
        std::int64_t newPreCharge = 0;
        double newOutputFrequency = 0.0;
        auto built = DSPLExceptionCatcher::Translated([&] {
            auto zeroSpan = std::make_unique<DSPL::SWZeroSpan>(maxSpan, maxFreq);
            zeroSpan->Init(newPreCharge, newOutputFrequency, filterBandwidth, decimationFactor, maxFreq);
            return zeroSpan;
        });
        m_native = std::move(built);
        m_built = inputs;
        m_outputFrequency = newOutputFrequency;
        m_preCharge = newPreCharge;
    }
    outputFrequency = m_outputFrequency;
    preCharge = m_preCharge;
}

DSPL::SWZeroSpan& AmpVsTime::Native(const char* call) {
    if (!m_native) throw System::Exception(std::string("AmpVsTime.") + call + " - Not Initialized");
    return *m_native;
}

int AmpVsTime::Init(long long& preCharge, double& span, double& outputRate, double bandwidth,
                    long long upstreamDecimation, double inputRate) {
    // A disposed object returns 0 and leaves the reference arguments as they were; the test
    // precedes Native, which would throw on the released pointer.
    if (m_disposed) return 0;
    DSPL::SWZeroSpan& zeroSpan = Native("Init");
    std::int64_t charge = 0;
    const int result = DSPLExceptionCatcher::Translated(
        [&] { return zeroSpan.Init(charge, span, outputRate, bandwidth, upstreamDecimation, inputRate); });
    preCharge = charge;
    return result;
}

void AmpVsTime::Apply(VYX::Shared::FloatArray* out, const VYX::Shared::IQArray* in, PowerUnit unit) {
    if (m_disposed) return;
    DSPL::SWZeroSpan& zeroSpan = Native("Apply");
    Helper::CopyIQ32(in, m_in);
    // The unit is converted by its number, so both PowerUnit enumerations must use the same
    // values. m_in and m_out are members shared by successive calls, so calls on one object must
    // not overlap.
    DSPLExceptionCatcher::Translated(
        [&] { zeroSpan.ApplyRBW(m_out, m_in, static_cast<DSPL::PowerUnit>(static_cast<int>(unit))); });
    Helper::CopyFloat(m_out, out);
}

}  // namespace Quvenne::RF::Talsen::MeasCore
