#pragma once
// Per-sample phase, unwrapped phase, frequency and IQ of an analysis window
// of a managed IQ array, for the time-domain views of managed callers: a
// native InstantVectorMeas and a PhaseResampler that moves the window by a
// trigger offset of a fraction of a sample.
//
// The window is the length samples of input from start.  With
// EnableTriggerOffset on, start must be at least PreCharge (else
// System::InvalidOperationException "Invalid start index: less than
// preCharge"); the window is copied widened by PreCharge samples on both
// sides, shifted by sampleRate x triggerOffset samples (triggerOffset in
// seconds) with the resampler, and the resampler's settling samples are cut
// off (at most length samples stay).  A window outside input raises
// ArgumentOutOfRangeException, a null array ArgumentNullException.
//
// Phase and PhaseUnwrapped refer every value to the one at referenceX: with
// the display axis running from startX over lengthX for all of input, the
// reference index is round((referenceX - startX) x (input samples /
// lengthX)) + start, rounded to the nearest integer with ties to even (as
// the managed runtime's Math.Round), limited to the window's values (a
// non-number index counts as 0).  Phase wraps the differences into -180 ..
// 180 degrees; PhaseUnwrapped keeps them unwrapped.  Frequency (hertz,
// one value fewer than the window) and IQ (the window as analysed) are the
// native results.  Native errors leave translated (DSPLExceptionCatcher);
// after Dispose the operations deliver nothing.  One thread at a time.
#include <memory>

#include "meascore/InstantVectorMeas.h"
#include "meascore/MeasCoreExport.h"
#include "sigcore/dsp/PhaseResampler.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/managed/VYXArray.h"

namespace Quvenne::RF::Talsen::MeasCore {

class MEASCORE_EXPORT InstantaneousVectorMeasurements {
public:
    using FloatArray = VYX::Shared::FloatArray;
    using IQArray = VYX::Shared::IQArray;

    // The longest window the views analyse at once (samples).
    static constexpr int kMaximumAnalysisWindowLength = 500000;

    InstantaneousVectorMeasurements();
    InstantaneousVectorMeasurements(const InstantaneousVectorMeasurements&) = delete;
    InstantaneousVectorMeasurements& operator=(const InstantaneousVectorMeasurements&) = delete;
    ~InstantaneousVectorMeasurements();
    void Dispose();

    bool EnableTriggerOffset() const { return m_enableTriggerOffset; }
    void SetEnableTriggerOffset(bool enable) { m_enableTriggerOffset = enable; }
    // Samples the resampler settles on, at either side of a window (0 after Dispose).
    int PreCharge() const;

    // Degrees.
    void Phase(FloatArray* output, const IQArray* input, int start, int length, double sampleRate, double triggerOffset,
               double startX, double lengthX, double referenceX);
    void PhaseUnwrapped(FloatArray* output, const IQArray* input, int start, int length, double sampleRate,
                        double triggerOffset, double startX, double lengthX, double referenceX);
    // Hertz.
    void Frequency(FloatArray* output, const IQArray* input, int start, int length, double sampleRate,
                   double triggerOffset);
    void IQ(IQArray* output, const IQArray* input, int start, int length, double sampleRate, double triggerOffset);

    static int GetMaximumAnalysisWindowLength() { return kMaximumAnalysisWindowLength; }

private:
    // The analysis window, shifted by the trigger offset when that is on.
    const DSPL::VecCplx32& Window(const IQArray* input, int start, int length, double sampleRate, double triggerOffset);
    // Index of the reference value within values of count elements.
    static int ReferenceIndex(int count, int inputSamples, int start, double startX, double lengthX, double referenceX);
    // m_values minus the value at the reference index.
    void ReferTo(int inputSamples, int start, double startX, double lengthX, double referenceX);

    bool m_disposed = false;
    bool m_enableTriggerOffset = false;
    std::unique_ptr<DSPL::InstantVectorMeas> m_native;
    std::unique_ptr<DSPL::PhaseResampler> m_resampler;
    DSPL::VecCplx32 m_window;   // the copied window (widened with the trigger offset)
    DSPL::VecCplx32 m_shifted;  // the resampler's output, cut to the window
    DSPL::VecReal32 m_values;
};

}  // namespace Quvenne::RF::Talsen::MeasCore
