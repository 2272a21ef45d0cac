/*
 * Runs a native downconverter on managed arrays and estimates how much output a given input
 * yields. SetParameters passes a plan to the native object, and Apply then moves each block
 * through two member buffers around the native call. GetIQSamples puts its question to that same
 * native object, but as an enquiry.
 */
#include "meascore/managed/DigitalIQDownconverterDSP.h"

#include <algorithm>
#include <cmath>

#include "sigcore/managed/DSPLExceptionCatcher.h"
#include "sigcore/managed/Helper.h"

namespace Quvenne::RF::Talsen::MeasCore {

using VYX::DSPLWrapper::DSPLExceptionCatcher;
using VYX::DSPLWrapper::Helper;

DigitalIQDownconverterDSP::DigitalIQDownconverterDSP() : m_native(std::make_unique<DSPL::DigitalIQDownconverter>()) {}

DigitalIQDownconverterDSP::~DigitalIQDownconverterDSP() { Dispose(); }

void DigitalIQDownconverterDSP::Dispose() {
    if (m_disposed) return;
    m_native.reset();
    m_disposed = true;
}

double DigitalIQDownconverterDSP::GetMinRequiredSpan(double inputSampleRate) {
    return DSPL::DigitalIQDownconverter::GetMinRequiredSpan(inputSampleRate);
}

void DigitalIQDownconverterDSP::SetParameters(double& outputSampleRate, int& requiredInputSamples,
                                              double& preChargeInputSamples, double centerFreq,
                                              double inputSampleRate, double requiredSpan, int outputSamples,
                                              bool inquiry) {
    if (!Usable()) return;
    DSPLExceptionCatcher::Translated([&] {
        m_native->SetParameters(outputSampleRate, requiredInputSamples, preChargeInputSamples, centerFreq,
                                inputSampleRate, requiredSpan, outputSamples, inquiry);
    });
}

void DigitalIQDownconverterDSP::GetIQSamples(double centerFreq, double inputSampleRate, double requiredSpan,
                                             int inputSamples, int& outputSamples) {
    outputSamples = 0;
    if (!Usable()) return;
    // A span of 10 MHz at an input rate of 40 MHz gives a probe of 250000000 outputs.
    const double probe = std::trunc(requiredSpan * 1000000000.0 / inputSampleRate);
    if (!(probe >= 1.0)) return;  // no probe (also NaN): no estimate
    // The limit is tested before the cast because converting a double outside the int range is
    // undefined. An infinite probe, from a rate of 0, also ends here.
    const int q = probe >= 2147483647.0 ? 2147483647 : static_cast<int>(probe);
    double rate = 0.0;
    int required = 0;
    double preCharge = 0.0;
    DSPLExceptionCatcher::Translated([&] {
        m_native->SetParameters(rate, required, preCharge, centerFreq, inputSampleRate, requiredSpan, q, true);
    });
    const long long p = static_cast<long long>(preCharge);
    // Input samples per output once the pre-charge is taken off twice. With required 4100, p 50
    // and q 1000 this is 4000 / 1000 = 4.
    const long long quotient = (static_cast<long long>(required) - 2 * p) / q;
    if (quotient <= 0) return;  // fewer required inputs than probe outputs
    // Continuing with a quotient of 4, 2100 input samples give (2100 - 100) / 4 = 500 outputs. An
    // input shorter than 2 * p makes this negative or 0, and the clamp turns it into 0.
    const long long estimate = (static_cast<long long>(inputSamples) - 2 * p) / quotient;
    outputSamples = static_cast<int>(std::clamp<long long>(estimate, 0, 2147483647));
}

void DigitalIQDownconverterDSP::Abort() {
    if (Usable()) m_native->RequestAbort();
}

void DigitalIQDownconverterDSP::Flush() {
    if (Usable()) m_native->Flush();
}

int DigitalIQDownconverterDSP::Apply(VYX::Shared::IQArray* out, const VYX::Shared::FloatArray* in) {
    if (!Usable()) return 0;
    Helper::CopyFloat(in, m_in);
    const int status = m_native->Apply(m_out, m_in);
    // The output is copied whatever the status is, so the caller has to look at the returned
    // status.
    Helper::CopyIQ32(m_out, out);
    return status;
}

}  // namespace Quvenne::RF::Talsen::MeasCore
