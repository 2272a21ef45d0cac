#pragma once
// Digital IQ downconverter: turns a continuous stream of real IF samples
// into complex baseband samples at a lower rate.  Each sample is mixed with
// a numerically controlled oscillator at the centre frequency, and a
// Kaiser-windowed sinc low-pass of 20 D + 1 taps filters and decimates the
// mixed stream by the power of two D in one step.  The managed binding layer
// is its caller; it also asks, without building anything, how many input
// samples a wanted output length needs.
//
// A true streaming filter: the delay lines, the oscillator and the partial
// collection towards the next output carry over from one Apply to the next,
// so the stream may be cut into blocks of any size (the first block of a
// stream at least L = 20 D + 1 samples).  Output k of a stream (counted from
// Flush) filters input samples k D .. k D + L - 1; the oscillator gives
// input sample m the phase -2 pi fc (m + 10 D) / fs, each cosine and sine in
// double precision.  Stream positions are 64-bit counts, so a stream may run
// past 2^31 samples between flushes.
//
// Plans that cannot be built are refused with DSPLException 10002 "invalid
// input parameter": a span above 0.8 fs or at or below 0 (no decimation
// factor), a filter beyond 134,217,727 taps, a negative output length or a
// required input length beyond the 32-bit range.  Apply reports errors as
// its return value.  One thread feeds the stream; only RequestAbort may be
// called from another thread while Apply runs.
#include <cstdint>

#include "meascore/AtomicFlag.h"
#include "meascore/MeasCoreExport.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"

namespace DSPL {

class MEASCORE_EXPORT DigitalIQDownconverter {
public:
    // Nothing planned (centre frequency, input rate, span and output length -1).
    DigitalIQDownconverter();
    DigitalIQDownconverter(const DigitalIQDownconverter&);
    DigitalIQDownconverter& operator=(const DigitalIQDownconverter&);
    virtual ~DigitalIQDownconverter();

    // Plans the filter for the stream (Hz) and outputSamples outputs, and
    // answers the output rate, the input samples those outputs need
    // (D * outputSamples + 20 D) and the pre-charge (10 D input samples).
    // With inquiry set it only answers; otherwise it builds the filter and
    // flushes, unless the four inputs equal those of the last plan, which
    // then keeps the stream going.
    void SetParameters(double& outputSampleRate, int& requiredInputSamples, double& preChargeInputSamples,
                       double centerFreq, double inputSampleRate, double requiredSpan, int outputSamples,
                       bool inquiry);
    // The narrowest span a plan accepts: inputSampleRate / 6710886 * 0.8.
    static double GetMinRequiredSpan(double inputSampleRate);

    // Starts a new stream: empty delay lines, oscillator back at 10 D.
    void Flush();

    // Feeds one block; out (resized by the callee) receives the outputs the
    // block completed.  Returns 0, or the code of the error that stopped it:
    // 10002 before a plan or for a stream's first block shorter than L
    // (nothing taken), 1 when RequestAbort came during the call (what was
    // taken stays in the delay lines; flush before going on).
    int Apply(VecCplx32& out, const VecReal32& in);

    // Asks a running Apply to stop; a request made while none runs is lost.
    void RequestAbort() { abortRequest.Set(true); }

private:
    void ApplyInternal(VecCplx32& out, const VecReal32& in);
    // Mixes n input samples into the delay line behind its last sample.
    void Mix(const float* in, int n);
    void BuildFilter();

    double planOutputSampleRate = 0.0;
    double planRequiredInputSamples = 0.0;
    double planPreChargeInputSamples = 0.0;
    double centerFrequency = -1.0;
    double inputRate = -1.0;
    double requiredSpanHz = -1.0;
    int outputSampleCount = -1;
    int filterLength = 0;            // L = 20 D + 1
    std::int64_t decimation = 0;     // D
    VecReal32 window;                // Kaiser window, L samples
    VecReal32 taps;                  // L taps, summing to 2
    std::int64_t writeCount = 0;     // input samples taken since Flush
    std::int64_t oscillatorIndex = 0;  // oscillator sample number of the next input
    // The mixed stream, oldest first: the window of the next output starts
    // at windowStart; the line is moved to the front when it is full.
    VecCplx32 line;
    int lineFill = 0;
    int windowStart = 0;
    VecReal64 mixArgument;  // scratch of one mixing piece
    VecReal64 mixSine;
    VecReal32 mixCos32;
    VecReal32 mixSin32;
    AtomicFlag abortRequest;
    bool initialised = false;
};

}  // namespace DSPL
