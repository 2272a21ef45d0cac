#pragma once
// The digital IQ downconverter of the binding layer: a native
// DigitalIQDownconverter driven with managed arrays, and GetIQSamples, the
// estimate of how many output samples a real input of inputSamples samples
// gives.  The estimate plans a probe of q = trunc(requiredSpan x 1e9 /
// inputSampleRate) outputs in enquiry mode (required input r, pre-charge p)
// and divides: outputSamples = max(0, trunc((inputSamples - 2p) / ((r - 2p)
// div q))).  A probe or a quotient of 0 (fewer required inputs than probe
// outputs) gives 0 outputs; a probe beyond the int range is planned at the
// largest int.  Native errors leave translated (DSPLExceptionCatcher); after
// Dispose the operations return 0 or nothing.  Apply returns the native
// status (0, 1 after Abort, 10002).  One thread feeds the stream; Abort may
// come from another.
#include <memory>

#include "meascore/DigitalIQDownconverter.h"
#include "meascore/MeasCoreExport.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/managed/VYXArray.h"

namespace Quvenne::RF::Talsen::MeasCore {

class MEASCORE_EXPORT DigitalIQDownconverterDSP {
public:
    DigitalIQDownconverterDSP();
    DigitalIQDownconverterDSP(const DigitalIQDownconverterDSP&) = delete;
    DigitalIQDownconverterDSP& operator=(const DigitalIQDownconverterDSP&) = delete;
    ~DigitalIQDownconverterDSP();
    void Dispose();

    static double GetMinRequiredSpan(double inputSampleRate);
    void SetParameters(double& outputSampleRate, int& requiredInputSamples, double& preChargeInputSamples,
                       double centerFreq, double inputSampleRate, double requiredSpan, int outputSamples,
                       bool inquiry);
    void GetIQSamples(double centerFreq, double inputSampleRate, double requiredSpan, int inputSamples,
                      int& outputSamples);
    // Sets the native abort request.
    void Abort();
    void Flush();
    int Apply(VYX::Shared::IQArray* out, const VYX::Shared::FloatArray* in);

private:
    bool Usable() const { return !m_disposed && m_native; }

    bool m_disposed = false;
    std::unique_ptr<DSPL::DigitalIQDownconverter> m_native;
    DSPL::VecReal32 m_in;
    DSPL::VecCplx32 m_out;
};

}  // namespace Quvenne::RF::Talsen::MeasCore
