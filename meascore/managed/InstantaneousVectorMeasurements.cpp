/*
 * Computes phase, frequency or IQ values for a stretch of a managed IQ array. Each operation first
 * has Window copy the stretch, shifted by the resampler if the trigger offset is on, then runs the
 * native measurement into m_values and copies the result out. The two phase operations also pass
 * through ReferTo, which subtracts the value at a reference position. The work vectors are members
 * reused from call to call, so calls on one object must not overlap.
 */
#include "meascore/managed/InstantaneousVectorMeasurements.h"

#include <algorithm>
#include <cmath>

#include "sigcore/infra/TargetLib.h"
#include "sigcore/managed/DSPLExceptionCatcher.h"
#include "sigcore/managed/Helper.h"
#include "sigcore/managed/RuntimeExceptions.h"

namespace Quvenne::RF::Talsen::MeasCore {

using VYX::DSPLWrapper::DSPLExceptionCatcher;
using VYX::DSPLWrapper::Helper;

// Both native objects exist from here until Dispose, which is why the operations test m_disposed
// and not the pointers.
InstantaneousVectorMeasurements::InstantaneousVectorMeasurements()
    : m_native(std::make_unique<DSPL::InstantVectorMeas>()), m_resampler(std::make_unique<DSPL::PhaseResampler>()) {}

InstantaneousVectorMeasurements::~InstantaneousVectorMeasurements() { Dispose(); }

void InstantaneousVectorMeasurements::Dispose() {
    if (m_disposed) return;
    m_native.reset();
    m_resampler.reset();
    m_disposed = true;
}

int InstantaneousVectorMeasurements::PreCharge() const { return m_resampler ? m_resampler->GetPreCharge() : 0; }

// Returns a reference to m_window or m_shifted, so the result holds only until the next call.
// Callers must test m_disposed beforehand, because m_resampler is used here without a null test.
const DSPL::VecCplx32& InstantaneousVectorMeasurements::Window(const IQArray* input, int start, int length,
                                                               double sampleRate, double triggerOffset) {
    if (!m_enableTriggerOffset) {
        Helper::CopyIQ32(input, m_window, start, length);
        return m_window;
    }
    const int preCharge = m_resampler->GetPreCharge();
    // Keeps start - preCharge from going negative in the copy below; a start equal to preCharge is
    // the lowest accepted.
    if (start < preCharge) throw System::InvalidOperationException("Invalid start index: less than preCharge");
    // The bound is rearranged so that the test itself can't overflow. With a preCharge of 10 the
    // longest length is 2147483627, and adding 20 gives exactly the largest int. Refusing negative
    // lengths also keeps the bounds of the clamp below in order.
    if (length < 0 || length > 0x7fffffff - 2 * preCharge)
        throw System::ArgumentOutOfRangeException("InstantaneousVectorMeasurements: invalid window length");
    Helper::CopyIQ32(input, m_window, start - preCharge, length + 2 * preCharge);
    int settling = 0;
    DSPLExceptionCatcher::Translated(
        [&] { m_resampler->Apply(m_shifted, settling, m_window, static_cast<float>(sampleRate * triggerOffset)); });
    // With length 100 and a settling of 10, an output of 120 samples leaves 110 and is limited to
    // 100, one of 105 keeps 95, and one of 5 gives a negative number and so 0.
    const int kept = std::clamp(m_shifted.GetSize() - settling, 0, length);
    if (kept == 0) {
        m_shifted.Resize(0);
    } else {
        m_shifted.Truncate(settling, kept);
    }
    return m_shifted;
}

// With 1000 input samples on an axis from 0 over 10, a referenceX of 2.5 and a start of 0 give
// 250. That index is used if count is 400, but becomes 199 if count is 200. Needs a count of at
// least 1.
int InstantaneousVectorMeasurements::ReferenceIndex(int count, int inputSamples, int start, double startX,
                                                    double lengthX, double referenceX) {
    // Ties to even, as the runtime's Math.Round.
    const double index = std::nearbyint((referenceX - startX) * (inputSamples / lengthX)) + start;
    // The negated test also catches NaN, which arises for instance when lengthX is 0 and
    // referenceX equals startX.
    if (!(index > 0.0)) return 0;  // below the first value, or not a number
    // The limit is applied while the index is still a double, because converting an infinite or
    // too large double to int is undefined.
    return index >= count - 1 ? count - 1 : static_cast<int>(index);
}

void InstantaneousVectorMeasurements::ReferTo(int inputSamples, int start, double startX, double lengthX,
                                              double referenceX) {
    const int n = m_values.GetSize();
    // Without values there is no reference to read, and the limit in ReferenceIndex would be -1.
    if (n == 0) return;
    // Taken out as a copy before the in-place subtraction, which turns this element itself into 0.
    const float reference = m_values[ReferenceIndex(n, inputSamples, start, startX, lengthX, referenceX)];
    DSPL::TargetLib::SubC_32f_I(reference, m_values.GetPtr(), n);
}

void InstantaneousVectorMeasurements::Phase(FloatArray* output, const IQArray* input, int start, int length,
                                            double sampleRate, double triggerOffset, double startX, double lengthX,
                                            double referenceX) {
    if (m_disposed) return;
    const DSPL::VecCplx32& window = Window(input, start, length, sampleRate, triggerOffset);
    DSPLExceptionCatcher::Translated([&] { m_native->Phase(m_values, window); });
    // input can be dereferenced here because Window has already raised the exception for a null
    // array.
    ReferTo(input->Count(), start, startX, lengthX, referenceX);
    // Both phases lie in -180 .. 180: one turn at most brings the difference back.
    float* v = m_values.GetPtr();
    // A value of 170 against a reference of -170 gives 340 and becomes -20; the reverse gives -340
    // and becomes 20. Exactly 180 or -180 stays as it is.
    for (int i = 0; i < m_values.GetSize(); ++i) {
        if (v[i] > 180.0f) {
            v[i] -= 360.0f;
        } else if (v[i] < -180.0f) {
            v[i] += 360.0f;
        }
    }
    Helper::CopyFloat(m_values, output);
}

void InstantaneousVectorMeasurements::PhaseUnwrapped(FloatArray* output, const IQArray* input, int start, int length,
                                                     double sampleRate, double triggerOffset, double startX,
                                                     double lengthX, double referenceX) {
    if (m_disposed) return;
    const DSPL::VecCplx32& window = Window(input, start, length, sampleRate, triggerOffset);
    DSPLExceptionCatcher::Translated([&] { m_native->PhaseUnwrapped(m_values, window); });
    // No wrapping follows here, so a difference of 540 degrees is delivered as 540.
    ReferTo(input->Count(), start, startX, lengthX, referenceX);
    Helper::CopyFloat(m_values, output);
}

void InstantaneousVectorMeasurements::Frequency(FloatArray* output, const IQArray* input, int start, int length,
                                                double sampleRate, double triggerOffset) {
    if (m_disposed) return;
    const DSPL::VecCplx32& window = Window(input, start, length, sampleRate, triggerOffset);
    DSPLExceptionCatcher::Translated([&] { m_native->Frequency(m_values, window, static_cast<float>(sampleRate)); });
    Helper::CopyFloat(m_values, output);
}

void InstantaneousVectorMeasurements::IQ(IQArray* output, const IQArray* input, int start, int length,
                                         double sampleRate, double triggerOffset) {
    if (m_disposed) return;
    // Copies straight from the work vector that Window returns; m_values is not involved.
    Helper::CopyIQ32(Window(input, start, length, sampleRate, triggerOffset), output);
}

}  // namespace Quvenne::RF::Talsen::MeasCore
