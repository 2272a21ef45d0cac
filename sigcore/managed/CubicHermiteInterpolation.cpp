/*
 * Adds two kinds of run to the facade's array forms: one in float or double that drops the first
 * and last result, and one over a stretch of a longer float signal. The first lets RunNative fill
 * the facade's work vectors and copies a slice out of them; the second fills the double work
 * vectors itself and narrows the results to float. Both overwrite those vectors, so one object
 * serves one call at a time.
 */
#include "sigcore/managed/CubicHermiteInterpolation.h"

#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>

#include "sigcore/managed/DSPLExceptionCatcher.h"
#include "sigcore/managed/Helper.h"

namespace Quvenne::RF::VYX::DSPLWrapper {

namespace {

// The number of inner results that the end-dropping form keeps.
int InnerCount(int yCount, int results) { return std::max(0, std::min(yCount, results) - 2); }

void RequireArrayArgument(const void* array) {
    if (!array) throw System::ArgumentNullException("CubicHermiteInterpolation::Interpolate: the array is null.");
}

[[noreturn]] void OutOfRange(const char* what) {
    throw System::ArgumentOutOfRangeException(std::string("CubicHermiteInterpolation::Interpolate: ") + what + ".");
}

}  // namespace

CubicHermiteInterpolation::CubicHermiteInterpolation()
    : InterpolatorFacade(std::make_unique<DSPL::CubicHermiteInterpolation>()) {}

CubicHermiteInterpolation::~CubicHermiteInterpolation() = default;

template <class A>
int CubicHermiteInterpolation::InterpolateInner(const A* x, const A* y, const A* xOut, A* yOut) {
    const int code = RunNative("Interpolate", x, y, xOut);
    // RunNative has already refused a null y, so y->Count() can be read here; a null yOut is found
    // only by this copy, after the native run. With 5 values in y and 8 results, InnerCount gives
    // 3 and results 1 to 3 are copied.
    DSPLExceptionCatcher::Translated([&] {
        if constexpr (std::is_same_v<A, Shared::FloatArray>) {
            Helper::CopyFloat(*m_vecReal32YOut, yOut, 1, InnerCount(y->Count(), m_vecReal32YOut->GetSize()));
        } else {
            Helper::CopyDouble(*m_vecReal64YOut, yOut, 1, InnerCount(y->Count(), m_vecReal64YOut->GetSize()));
        }
    });
    return code;
}

int CubicHermiteInterpolation::Interpolate(const Shared::FloatArray* x, const Shared::FloatArray* y,
                                           const Shared::FloatArray* xOut, Shared::FloatArray* yOut, bool dropEnds) {
    return dropEnds ? InterpolateInner(x, y, xOut, yOut) : Interpolate(x, y, xOut, yOut);
}

int CubicHermiteInterpolation::Interpolate(const Shared::DoubleArray* x, const Shared::DoubleArray* y,
                                           const Shared::DoubleArray* xOut, Shared::DoubleArray* yOut, bool dropEnds) {
    return dropEnds ? InterpolateInner(x, y, xOut, yOut) : Interpolate(x, y, xOut, yOut);
}

int CubicHermiteInterpolation::Interpolate(int start, int count, double step, double origin, double shift,
                                           int overlap, const Shared::FloatArray* input, Shared::FloatArray* yOut) {
    // Taken outside Translated, so a disposed object leaves as ObjectDisposedException, and before
    // the work vectors are used, which Dispose releases.
    DSPL::Interpolation& engine = Native("Interpolate");
    return DSPLExceptionCatcher::Translated([&] {
        RequireArrayArgument(input);
        RequireArrayArgument(yOut);
        if (start < 0 || count < 0 || overlap < 0) OutOfRange("start, count and overlap must not be negative");
        const long long end = static_cast<long long>(start) + count;
        if (end > input->Count()) OutOfRange("the segment reaches beyond the input");
        const int first = start == 0 ? 0 : overlap / 2;
        // The last index written is start + count - 3, hence the bound of end - 2; a segment too
        // short to write anything skips the test.
        if (first <= count - 3 && end - 2 > yOut->Count()) OutOfRange("the segment reaches beyond yOut");

        DSPL::VecReal64& x = *m_vecReal64XIn;
        DSPL::VecReal64& y = *m_vecReal64YIn;
        DSPL::VecReal64& xOut = *m_vecReal64XOut;
        DSPL::VecReal64& result = *m_vecReal64YOut;
        x.Resize(count);
        y.Resize(count);
        xOut.Resize(count);
        const float* in = input->InnerArray().Data();
        for (int i = 0; i < count; ++i) {
            const int k = start + i;
            // k counts from the start of the whole input, so neighbouring segments place a shared
            // sample at the same x.
            x[i] = k * step + origin;
            xOut[i] = x[i] + shift;
            y[i] = in[k];
        }
        const int code = engine.Interpolate(result, x, y, xOut);
        float* out = yOut->InnerArray().Data();
        // Segments of 100 samples at 0 and at 96, with overlap 4, write 0 to 97 and then 98 to
        // 193, without a gap.
        for (int j = first; j <= count - 3; ++j) out[start + j] = static_cast<float>(result[j + 1]);
        return code;
    });
}

}  // namespace Quvenne::RF::VYX::DSPLWrapper
