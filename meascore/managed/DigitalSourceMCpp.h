#pragma once
// The digital source of the binding layer: plans and runs a native
// DigitalSource on managed arrays.  Every operation checks its calling
// order with a diagnostic assertion that is reported and lets the call go
// on: Initialize done and the object not disposed; SetSource before
// SetParameters; SetParameters since the last SetSource before the output
// queries (GetSampFreq, GetRequiredOrigDataLen, GetPrePostChargeSamples,
// GetOutputParameters).
//
// SetSource refuses (false, the native object untouched) a source whose
// span is not above 0, whose sample rate is below the span and whose lower
// band edge (centre - span / 2) is below 0, all three at once; otherwise it
// sets the native source and answers true.  The last result of
// SetParameters is kept (kNoParameters until the first one and again after
// every SetSource).  Native errors leave translated (DSPLExceptionCatcher).
// Before Initialize and after Dispose the operations return 0, false or
// nothing.  One thread at a time.
#include <cstdint>
#include <memory>

#include "meascore/DigitalSource.h"
#include "meascore/MeasCoreExport.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/managed/VYXArray.h"

namespace Quvenne::RF::Talsen::MeasCore {

class MEASCORE_EXPORT DigitalSourceMCpp {
public:
    static constexpr int kNoParameters = -2147483647;

    DigitalSourceMCpp() = default;
    DigitalSourceMCpp(const DigitalSourceMCpp&) = delete;
    DigitalSourceMCpp& operator=(const DigitalSourceMCpp&) = delete;
    ~DigitalSourceMCpp();
    void Dispose();

    void Initialize();
    bool SetSource(double centerFreq, double span, double sampFreq);
    int SetParameters(double centerFreq, double span);
    double GetSampFreq();
    long long GetRequiredOrigDataLen(long long outLen);
    // The settling samples before and after a record (the native pre-charge).
    int GetPrePostChargeSamples();
    void GetOutputParameters(double& sampFreq, long long& outLen, long long inLen);
    double GetMaxspan(double samplingFrequency);

    // One block: complex in (a new stream, phase 0); complex or real in with
    // the first phase offset (radians) and first = true for a new stream.
    void Apply(VYX::Shared::IQArray* out, const VYX::Shared::IQArray* in);
    void Apply(VYX::Shared::IQArray* out, const VYX::Shared::IQArray* in, double phaseOffset, bool first);
    void Apply(VYX::Shared::IQArray* out, const VYX::Shared::FloatArray* in, double phaseOffset, bool first);

    double SourceSpan() const { return m_sourceSpan; }
    int LastSetParametersResult() const { return m_setParametersResult; }

private:
    void CheckInitialized(const char* call) const;
    void CheckParameters(const char* call) const;
    bool Usable() const { return !m_disposed && m_native; }

    bool m_disposed = false;
    std::unique_ptr<DSPL::DigitalSource> m_native;
    double m_sourceSpan = -1.0;
    bool m_sourceSet = false;
    int m_setParametersResult = kNoParameters;
    DSPL::VecCplx32 m_in;
    DSPL::VecReal32 m_realIn;
    DSPL::VecCplx32 m_out;
};

}  // namespace Quvenne::RF::Talsen::MeasCore
