#pragma once
// The amplitude-versus-time (software zero span) binding: a native
// SWZeroSpan made by createSWZeroSpan and run by Apply on managed arrays.
// Rates, spans and bandwidths are in one unit of the caller's choice (only
// ratios count).
//
// createSWZeroSpan builds the native object for a maximum span, a maximum
// (board) frequency, a filter bandwidth and the decimation already applied
// upstream, and plans it with the maximum frequency as input rate; called
// again with the same four values it keeps the native object as it is (a
// later Init included) and answers the output frequency and pre-charge of
// its last build.  A build that the native planning refuses leaves the
// previous object and values in place.  Init re-plans the object in use;
// Apply decimates, filters with the RBW filter, drops the settling samples
// and answers magnitudes (volts for PowerUnitInLinear, else dBm).
//
// Before the first createSWZeroSpan, Init and Apply raise System::Exception
// "AmpVsTime.Init - Not Initialized" and "AmpVsTime.Apply - Not
// Initialized".  Native errors leave translated (DSPLExceptionCatcher);
// after Dispose the operations return 0 or nothing.  One thread at a time.
#include <memory>

#include "meascore/MeasCoreExport.h"
#include "meascore/SWZeroSpan.h"
#include "meascore/managed/MeasCoreEnums.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/managed/VYXArray.h"

namespace Quvenne::RF::Talsen::MeasCore {

class MEASCORE_EXPORT AmpVsTime {
public:
    AmpVsTime() = default;
    AmpVsTime(const AmpVsTime&) = delete;
    AmpVsTime& operator=(const AmpVsTime&) = delete;
    ~AmpVsTime();
    void Dispose();

    // The power-of-two decimation (out) and the rate inputRate / decimation
    // (out) the bandwidth needs, with the maximum rate equal to inputRate.
    // Returns 0.
    static int GetDecimationRate(long long& decimation, double& outputRate, double inputRate, double bandwidth);
    // sampleRate x 0.4; with maxRate: that at the full rate, else sampleRate x 0.1.
    static double GetMaxRBW(double sampleRate);
    static double GetMaxRBW(double sampleRate, double maxRate);

    void createSWZeroSpan(double maxSpan, double maxFreq, double filterBandwidth, long long decimationFactor,
                          double& outputFrequency, long long& preCharge);
    // The native span form: pre-charge, the span at the output rate
    // (maxSpan x outputRate / maxFreq) and the output rate.  Returns 0.
    int Init(long long& preCharge, double& span, double& outputRate, double bandwidth, long long upstreamDecimation,
             double inputRate);
    void Apply(VYX::Shared::FloatArray* out, const VYX::Shared::IQArray* in, PowerUnit unit);

private:
    struct BuildInputs {
        double maxSpan = 0.0;
        double maxFreq = 0.0;
        double filterBandwidth = 0.0;
        long long decimationFactor = 0;
        bool operator==(const BuildInputs&) const = default;
    };

    DSPL::SWZeroSpan& Native(const char* call);

    bool m_disposed = false;
    std::unique_ptr<DSPL::SWZeroSpan> m_native;
    BuildInputs m_built;  // the inputs of the last build
    double m_outputFrequency = 0.0;
    long long m_preCharge = 0;
    DSPL::VecCplx32 m_in;
    DSPL::VecReal32 m_out;
};

}  // namespace Quvenne::RF::Talsen::MeasCore
