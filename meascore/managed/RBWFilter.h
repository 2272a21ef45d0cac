#pragma once
// The RBW filter design of the binding layer: a native DSPL::RBWFilter for a
// maximum span and a maximum (full) sample rate, whose designs, limits and
// decimation plans reach managed callers as arrays and out values.
// Frequencies, rates and bandwidths are in one unit of the caller's choice
// (managed callers use MHz).  Designs the native filter refuses (a tap count
// below its design length, a bandwidth at or below 0, a word length outside
// 1 .. 32 bits) leave as DSPLExceptionCatcher 10002; after Dispose the
// operations return 0 or nothing.  One thread at a time.
#include <cstdint>
#include <memory>

#include "meascore/MeasCoreExport.h"
#include "meascore/RBWFilter.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecUInt32.h"
#include "sigcore/managed/VYXArray.h"

namespace Quvenne::RF::Talsen::MeasCore {

class MEASCORE_EXPORT RBWFilter {
public:
    using FloatArray = VYX::Shared::FloatArray;
    using UIntArray = VYX::Shared::UIntArray;

    // maxSpan: kept by the native filter; maxFreq: the full sample rate.
    RBWFilter(float maxSpan, float maxFreq);
    RBWFilter(const RBWFilter&) = delete;
    RBWFilter& operator=(const RBWFilter&) = delete;
    ~RBWFilter();
    void Dispose();

    // maxFreq x 0.4; for a sample rate: that at the full rate, else rate x 0.1.
    float GetMaxRBW();
    float GetMaxRBW(float sampleRate);
    // A pass-through filter of tapCount taps (quantised to bits bits).
    static void GetDefaultCoef(UIntArray* coef, int tapCount, int bits);
    static void GetDefaultCoef(FloatArray* coef, int tapCount);
    // Gain 1 and delay 0.
    static void GetDefaultProperties(float& gain, float& delay);
    // The power-of-two decimation and the decimated rate for a bandwidth,
    // against the maximum frequency.
    void GetDecimationFactor(long long& factor, float& decimatedRate, float sourceRate, float bandwidth);
    // Float taps; quantised taps of bits bits with a power-of-two gain.
    void Apply(FloatArray* coef, float sampleRate, float bandwidth, int tapCount);
    void Apply(UIntArray* coef, float sampleRate, float bandwidth, int tapCount, int bits);
    // Quantised taps of a full-length window with unit gain.
    void GetQuantizedCoefZSO(UIntArray* coef, float sampleRate, float bandwidth, int tapCount, int bits);
    // Gain and delay (samples) of the last quantised design.
    void GetProperties(float& gain, float& delay);
    static void GetMeasBW(float& measBW, float& possibleRBW, float requestedRBW, double maxFreq, float usableRatio);

private:
    bool Usable() const { return !m_disposed && m_native; }

    bool m_disposed = false;
    std::unique_ptr<DSPL::RBWFilter> m_native;
    DSPL::VecReal32 m_coef;
    DSPL::VecUInt32 m_quantized;
};

}  // namespace Quvenne::RF::Talsen::MeasCore
