// Binding layer classes over the native engines: the spectrum, spline and
// monotone Hermite wrappers give the native results for managed arrays,
// pass window numbers and boundary conditions through, translate the
// interpolators' errors, place the Hermite forms' results (end-dropping and
// segment forms, their range checks), release their native objects once;
// the unit conversions call the native scalar functions element by element.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "sigcore/dsp/Spectrum.h"
#include "sigcore/managed/CubicHermiteInterpolation.h"
#include "sigcore/managed/DSPLExceptionCatcher.h"
#include "sigcore/managed/Spectrum.h"
#include "sigcore/managed/Spline.h"
#include "sigcore/managed/UnitConversion.h"
#include "sigcore/math/CubicHermiteInterpolation.h"
#include "sigcore/math/Spline.h"
#include "sigcore/math/UnitConversion.h"

namespace Quvenne::RF::VYX {
using DSPLWrapper::DsplWindowType;
using DSPLWrapper::DSPLExceptionCatcher;

namespace {

// The generator may compute in double; the cast to T lets the same formula fill float and double
// arrays.
template <class T, class F>
Shared::VYXArray<T> Sampled(int n, F f) {
    Shared::VYXArray<T> a;
    a.SetCount(n);
    for (int i = 0; i < n; ++i) a[i] = static_cast<T>(f(i));
    return a;
}

// Copies element by element without using Helper, so the reference input does not depend on the
// binding layer's own copying.
template <class V, class T>
V NativeOf(const Shared::VYXArray<T>& a) {
    V v(a.Count());
    for (int i = 0; i < a.Count(); ++i) v[i] = a[i];
    return v;
}

// The comparison is exact, without a tolerance, because a wrapper is expected to run the same
// native computation on the same values. The count is asserted first so that a shorter native
// vector is not indexed past its end.
template <class T, class V>
void ExpectSame(const Shared::VYXArray<T>& a, const V& v) {
    ASSERT_EQ(a.Count(), v.GetSize());
    for (int i = 0; i < a.Count(); ++i) EXPECT_EQ(a[i], v[i]) << "at " << i;
}

// 5.25 cycles in the block fall between two bins, so the energy spreads over the spectrum and the
// choice of window affects many bins. The weak second sine adds a component unrelated to the block
// length.
Shared::FloatArray Tone(int n) {
    return Sampled<float>(n, [n](int i) { return std::cos(2.0 * M_PI * 5.25 * i / n) + 0.1 * std::sin(0.37 * i); });
}

// The captured translation of a throwing call.
DSPLExceptionCatcher CatcherOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const DSPLExceptionCatcher& e) {
        return e;
    }
    // Reached only if the call returned normally. The failure is recorded without leaving the
    // test, and a default object is returned so that the caller's expectations can still run.
    // Exceptions of other types are not caught here and fail the test by themselves.
    ADD_FAILURE() << "no DSPLExceptionCatcher raised";
    return DSPLExceptionCatcher();
}

// Each wrapper releases a native object, and a copy would lead to a second release of it. These
// checks stop the build if a copy constructor becomes available.
static_assert(!std::is_copy_constructible_v<DSPLWrapper::Spectrum>);
static_assert(!std::is_copy_constructible_v<DSPLWrapper::Spline>);
static_assert(!std::is_copy_constructible_v<DSPLWrapper::CubicHermiteInterpolation>);

}  // namespace

TEST(ManagedSpectrum, GivesTheNativeSpectrumOfRealAndComplexBlocks) {
    const int n = 64;
    const Shared::FloatArray in = Tone(n);
    DSPLWrapper::Spectrum wrapped(n);
    DSPL::Spectrum native(n);
    EXPECT_EQ(wrapped.GetSize(), n);

    // The result array starts empty, so Apply has to set its Count as well as its values.
    Shared::FloatArray out;
    wrapped.Apply(&out, &in);
    DSPL::VecReal32 expected;
    native.Apply(expected, NativeOf<DSPL::VecReal32>(in));
    ExpectSame(out, expected);

    Shared::IQArray iq;
    iq.SetCount(n);
    DSPL::VecCplx32 c(n);
    for (int i = 0; i < n; ++i) {
        iq[i] = {in[i], -0.5f * in[(i + 3) % n]};
        c[i] = {iq[i].I, iq[i].Q};
    }
    // The unit is changed on objects that have already run once, on both sides alike. The setting
    // must therefore reach the existing native object and apply to its next call, and out is
    // reused with its earlier contents.
    wrapped.SetUnit(DSPL::PowerUnitInLinear);
    native.SetUnit(DSPL::PowerUnitInLinear);
    wrapped.Apply(&out, &iq);
    native.Apply(expected, c);
    ExpectSame(out, expected);
}

TEST(ManagedSpectrum, WindowsPassByTheirNumber) {
    const int n = 1024;
    const Shared::FloatArray in = Tone(n);
    const DSPL::VecReal32 block = NativeOf<DSPL::VecReal32>(in);
    struct Case {
        DsplWindowType window;
        float parameter;
        int native;
    };
    // The native numbers are written out instead of being derived from the managed enum, so
    // renumbering either enum would make the two spectra differ. WindowNone stands for 16 and does
    // not follow from its place in this list.
    const Case cases[] = {{DsplWindowType::WindowNone, 0.0f, 16},
                          {DsplWindowType::WindowHann, 0.0f, 3},
                          {DsplWindowType::WindowKaiser, 6.5f, 7},
                          {DsplWindowType::WindowGauss, 2.5f, 4}};
    for (const Case& c : cases) {
        // The parameter goes to both constructors. The Kaiser and Gauss rows use nonzero values,
        // so a wrapper that dropped it would be noticed.
        DSPLWrapper::Spectrum wrapped(n, c.window, c.parameter);
        DSPL::Spectrum native(n, static_cast<DSPL::WindowType>(c.native), c.parameter);
        Shared::FloatArray out;
        DSPL::VecReal32 expected;
        wrapped.Apply(&out, &in);
        native.Apply(expected, block);
        ExpectSame(out, expected);
    }
    // The two-argument form takes parameter 0; None differs from the default window.
    DSPLWrapper::Spectrum none(n, DsplWindowType::WindowNone);
    DSPLWrapper::Spectrum byDefault(n);
    Shared::FloatArray a;
    Shared::FloatArray b;
    none.Apply(&a, &in);
    byDefault.Apply(&b, &in);
    // The reference for WindowNone is the native rectangular window, and its spectrum must match
    // bin for bin.
    DSPL::Spectrum rectangular(n, DSPL::Rectangle, 0.0f);
    DSPL::VecReal32 r;
    rectangular.Apply(r, block);
    ExpectSame(a, r);
    // One bin in the middle is enough to show that the one-argument constructor does not choose
    // the rectangular window.
    EXPECT_NE(a[n / 2], b[n / 2]);
}

TEST(ManagedSpectrum, DisposeTwiceReleasesOnceAndLaterCallsAreRefused) {
    DSPLWrapper::Spectrum s(16);
    s.Dispose();
    s.Dispose();
    const Shared::FloatArray in = Tone(16);
    Shared::FloatArray out;
    // The arguments are valid, so only the disposed state can cause the exception. out still being
    // empty afterwards shows that the check comes before any write to the result.
    EXPECT_THROW(s.Apply(&out, &in), System::ObjectDisposedException);
    EXPECT_THROW(s.GetSize(), System::ObjectDisposedException);
    EXPECT_EQ(out.Count(), 0);
}

TEST(ManagedSpline, GivesTheNativeResultsInBothPrecisions) {
    // The knots i * i / 4 are unevenly spaced from 0 to 16, while the queries run from -0.5 to
    // 21.1. The comparison thus covers points beyond both ends of the table as well as points
    // inside it.
    const Shared::FloatArray x = Sampled<float>(9, [](int i) { return i * i * 0.25; });
    const Shared::FloatArray y = Sampled<float>(9, [](int i) { return std::sin(0.7 * i); });
    const Shared::FloatArray xOut = Sampled<float>(25, [](int i) { return -0.5 + i * 0.9; });
    DSPLWrapper::Spline wrapped;
    DSPL::Spline native;
    Shared::FloatArray yOut;
    EXPECT_EQ(wrapped.Interpolate(&x, &y, &xOut, &yOut), 0);
    DSPL::VecReal32 expected;
    native.Interpolate(expected, NativeOf<DSPL::VecReal32>(x), NativeOf<DSPL::VecReal32>(y),
                       NativeOf<DSPL::VecReal32>(xOut));
    ExpectSame(yOut, expected);

    float one = 0.0f;
    // The single-point form takes one x and returns through a reference. It must agree exactly
    // with the array form at the same query, here xOut[7] = 5.8.
    EXPECT_EQ(wrapped.Interpolate(&x, &y, xOut[7], one), 0);
    EXPECT_EQ(one, expected[7]);

    const Shared::DoubleArray xd = Sampled<double>(9, [](int i) { return i * i * 0.25; });
    const Shared::DoubleArray yd = Sampled<double>(9, [](int i) { return std::sin(0.7 * i); });
    const Shared::DoubleArray xOutd = Sampled<double>(25, [](int i) { return -0.5 + i * 0.9; });
    // Boundary conditions are state of the spline object and stay in force for later calls. They
    // are set on the wrapper and on the native object alike, with two different values so that
    // exchanging the ends would change the result.
    wrapped.SetBoundaryCondition1(0.5);
    wrapped.SetBoundaryCondition2(-2.0);
    native.SetBoundaryCondition1(0.5);
    native.SetBoundaryCondition2(-2.0);
    Shared::DoubleArray yOutd;
    wrapped.Interpolate(&xd, &yd, &xOutd, &yOutd);
    DSPL::VecReal64 clamped;
    native.Interpolate(clamped, NativeOf<DSPL::VecReal64>(xd), NativeOf<DSPL::VecReal64>(yd),
                       NativeOf<DSPL::VecReal64>(xOutd));
    ExpectSame(yOutd, clamped);
    double at = 0.0;
    wrapped.Interpolate(&xd, &yd, xOutd[0], at);
    EXPECT_EQ(at, clamped[0]);

    // Returns the same object to natural ends, replacing both conditions set above. The query at
    // -0.5 lies before the first knot, where the end condition has a direct effect, so the two
    // results must differ.
    wrapped.SetNaturalSpline();
    double natural = 0.0;
    wrapped.Interpolate(&xd, &yd, xOutd[0], natural);
    EXPECT_NE(natural, at) << "the natural end differs from the clamped one";
}

TEST(ManagedSpline, ResultCodesPassAndManagedErrorsAreTranslated) {
    DSPLWrapper::Spline spline;
    const Shared::FloatArray x = Sampled<float>(4, [](int i) { return i; });
    const Shared::FloatArray y = Sampled<float>(3, [](int i) { return i; });
    Shared::FloatArray yOut;
    // Tables of 4 and 3 points do not throw: the native code comes back as the return value, and a
    // caller has to look at it.
    EXPECT_EQ(spline.Interpolate(&x, &y, &x, &yOut), 10003) << "the native result code of unequal tables";
    // A null table is found on the managed side, so it arrives as a translated exception with a
    // message but with error code 0, as no native code exists for it.
    const DSPLExceptionCatcher e = CatcherOf([&] { spline.Interpolate(&x, nullptr, &x, &yOut); });
    EXPECT_NE(e.Message().find("null"), std::string::npos) << e.Message();
    EXPECT_EQ(e.ErrorCode, 0);
    spline.Dispose();
    spline.Dispose();
    // Use after disposal is reported as ObjectDisposedException, unlike the null argument above,
    // which is reported as DSPLExceptionCatcher.
    EXPECT_THROW(spline.SetNaturalSpline(), System::ObjectDisposedException);
    EXPECT_THROW(spline.Interpolate(&x, &y, &x, &yOut), System::ObjectDisposedException);
}

TEST(ManagedCubicHermite, NativeErrorsLeaveTranslated) {
    DSPLWrapper::CubicHermiteInterpolation chi;
    // Gives the abscissae 3, 2, 1, 0, which the interpolator refuses because they do not increase.
    const Shared::FloatArray descending = Sampled<float>(4, [](int i) { return 3 - i; });
    const Shared::FloatArray y = Sampled<float>(4, [](int i) { return i; });
    const Shared::DoubleArray single = Sampled<double>(1, [](int) { return 1.0; });
    Shared::FloatArray out;
    Shared::DoubleArray outd;
    // The translated exception carries the code, a message made of code and text, and the place in
    // the native source where the error was raised. File and line are checked loosely, so edits in
    // that source do not break the test.
    const DSPLExceptionCatcher refused = CatcherOf([&] { chi.Interpolate(&descending, &y, &y, &out); });
    EXPECT_EQ(refused.ErrorCode, 10002);
    EXPECT_EQ(refused.Message(), "10002 - invalid input parameter");
    EXPECT_NE(refused.FileName.find("CubicHermiteInterpolation.cpp"), std::string::npos) << refused.FileName;
    EXPECT_GT(refused.LineNumber, 0);
    // A table of one point is refused with the interpolator's own code, here through the
    // double-precision overload.
    const DSPLExceptionCatcher tooFew = CatcherOf([&] { chi.Interpolate(&single, &single, &single, &outd); });
    EXPECT_EQ(tooFew.ErrorCode, 12005);
    EXPECT_EQ(tooFew.Message(), "12005 - CubicHermiteInterpolation error");
}

TEST(ManagedCubicHermite, DroppingTheEndsKeepsTheInnerResults) {
    DSPLWrapper::CubicHermiteInterpolation chi;
    DSPL::CubicHermiteInterpolation native;
    const Shared::DoubleArray x = Sampled<double>(6, [](int i) { return i; });
    const Shared::DoubleArray y = Sampled<double>(6, [](int i) { return i * i % 7; });
    // The last argument, true, drops the first and last result. With 6 table points the four query
    // counts keep 4, 1, 0 and 4 results. For 9 queries the table size is the limit, min(6, 9) - 2
    // = 4, and not the seven inner queries.
    for (int queries : {6, 3, 2, 9}) {
        const Shared::DoubleArray xOut = Sampled<double>(queries, [](int i) { return 0.3 + 0.6 * i; });
        DSPL::VecReal64 all;
        native.Interpolate(all, NativeOf<DSPL::VecReal64>(x), NativeOf<DSPL::VecReal64>(y),
                           NativeOf<DSPL::VecReal64>(xOut));
        // Twelve old elements are more than any case keeps, so Count must shrink, even down to 0
        // for two queries.
        Shared::DoubleArray yOut = Sampled<double>(12, [](int) { return -1.0; });
        EXPECT_EQ(chi.Interpolate(&x, &y, &xOut, &yOut, true), 0);
        // Results 1 .. m - 2 with m the smaller of y's Count and the result count.
        const int kept = std::max(0, std::min(6, queries) - 2);
        ASSERT_EQ(yOut.Count(), kept) << queries << " queries";
        // Dropping the first result moves the others down by one place, so yOut[0] is the native
        // result 1.
        for (int k = 0; k < kept; ++k) EXPECT_EQ(yOut[k], all[k + 1]);
    }
    const Shared::FloatArray xf = Sampled<float>(5, [](int i) { return i; });
    Shared::FloatArray all;
    Shared::FloatArray inner;
    // With false the float form keeps all five results. With true it keeps three, and inner[2] is
    // all[3].
    chi.Interpolate(&xf, &xf, &xf, &all, false);
    chi.Interpolate(&xf, &xf, &xf, &inner, true);
    ASSERT_EQ(inner.Count(), 3);
    EXPECT_EQ(all.Count(), 5);
    EXPECT_EQ(inner[2], all[3]);
}

TEST(ManagedCubicHermite, TheSegmentFormWritesTheInnerPartOfEachSegment) {
    const Shared::FloatArray input = Sampled<float>(20, [](int i) { return std::sqrt(i + 1.0) + (i % 3) * 0.2; });
    const double step = 0.5;
    const double origin = 1.0;
    const double shift = 0.25;
    const int overlap = 4;
    const int n = 8;
    DSPLWrapper::CubicHermiteInterpolation chi;
    // The marker -1 cannot be an interpolated value here, as all inputs are at least 1. It shows
    // which positions no segment has written.
    Shared::FloatArray yOut = Sampled<float>(20, [](int) { return -1.0; });
    std::vector<float> expected(20, -1.0f);
    // A segment writes start + j for j up to n - 3 = 5, beginning at j = 0 for start 0 and at
    // overlap / 2 = 2 otherwise. The three starts therefore write 0 to 5, 8 to 11 and 14 to 17.
    // Starts spaced by n - overlap = 4 would join without gaps (0 to 5, then 6 to 9); the spacing
    // of 6 leaves gaps on purpose visible as -1.
    for (int start : {0, 6, 12}) {
        // The oracle: the native interpolator on the segment's own table.
        DSPL::VecReal64 x(n);
        DSPL::VecReal64 y(n);
        DSPL::VecReal64 xi(n);
        for (int i = 0; i < n; ++i) {
            // Abscissae follow the position in the whole input, not in the segment: start 6 begins
            // at 6 * 0.5 + 1 = 4.0, and its first query is at 4.25.
            x[i] = (start + i) * step + origin;
            xi[i] = x[i] + shift;
            y[i] = input[start + i];
        }
        DSPL::VecReal64 result;
        DSPL::CubicHermiteInterpolation().Interpolate(result, x, y, xi);
        // result[j + 1] goes to start + j, so the segment's first and last results are dropped and
        // the rest is stored one place lower. The computation is in double and is narrowed to
        // float only when stored.
        for (int j = start == 0 ? 0 : overlap / 2; j <= n - 3; ++j) expected[start + j] = static_cast<float>(result[j + 1]);
        EXPECT_EQ(chi.Interpolate(start, n, step, origin, shift, overlap, &input, &yOut), 0);
    }
    // Covers the whole array, so a write outside a segment's own part is found as well as a wrong
    // value inside it.
    for (int k = 0; k < 20; ++k) EXPECT_EQ(yOut[k], expected[k]) << "at " << k;
    EXPECT_EQ(yOut[6], -1.0f) << "between segments of overlap 4, index start .. start + 1 is the previous one's";
}

TEST(ManagedCubicHermite, SegmentsOutsideTheirArraysAreRefusedWithNothingWritten) {
    DSPLWrapper::CubicHermiteInterpolation chi;
    const Shared::FloatArray input = Sampled<float>(10, [](int i) { return i; });
    Shared::FloatArray yOut = Sampled<float>(10, [](int) { return -1.0; });
    Shared::FloatArray shortOut = Sampled<float>(5, [](int) { return -1.0; });
    // Each call breaks one condition. The first needs input up to 4 + 8 = 12 of 10 elements; the
    // others are a result array one element short, a negative start, a negative overlap and a null
    // input.
    const std::function<void()> calls[] = {
        [&] { chi.Interpolate(4, 8, 1.0, 0.0, 0.5, 2, &input, &yOut); },     // beyond the input
        [&] { chi.Interpolate(0, 8, 1.0, 0.0, 0.5, 2, &input, &shortOut); },  // beyond yOut (needs 6)
        [&] { chi.Interpolate(-1, 4, 1.0, 0.0, 0.5, 2, &input, &yOut); },
        [&] { chi.Interpolate(2, 4, 1.0, 0.0, 0.5, -2, &input, &yOut); },
        [&] { chi.Interpolate(0, 4, 1.0, 0.0, 0.5, 2, nullptr, &yOut); },
    };
    // CatcherOf reports a failure itself if a call does not throw, so the returned object is not
    // needed here.
    for (const auto& call : calls) CatcherOf(call);
    for (int k = 0; k < 10; ++k) EXPECT_EQ(yOut[k], -1.0f);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(shortOut[k], -1.0f);
    // The smallest result array that is accepted: with start 0 and count 8 the last write goes to
    // index 5. The marker being gone from exact[5] shows that this last element is really written.
    Shared::FloatArray exact = Sampled<float>(6, [](int) { return -1.0; });
    EXPECT_EQ(chi.Interpolate(0, 8, 1.0, 0.0, 0.5, 2, &input, &exact), 0) << "start + count - 2 elements suffice";
    EXPECT_NE(exact[5], -1.0f);
}

TEST(ManagedCubicHermite, DisposeTwiceReleasesOnce) {
    DSPLWrapper::CubicHermiteInterpolation chi;
    chi.Dispose();
    chi.Dispose();
    const Shared::FloatArray input = Sampled<float>(4, [](int i) { return i; });
    // Input and result are long enough for the segment, which leaves disposal as the only reason
    // for the exception.
    Shared::FloatArray yOut = input;
    EXPECT_THROW(chi.Interpolate(0, 4, 1.0, 0.0, 0.5, 2, &input, &yOut), System::ObjectDisposedException);
}

TEST(ManagedUnitConversion, CallsTheNativeScalarFunctions) {
    using W = DSPLWrapper::UnitConversion;
    using N = DSPL::UnitConversion;
    // One row holds the scalar and array forms of a conversion in both precisions. The member
    // types choose among the overloads, which is why the same name can be repeated within a row of
    // the table.
    struct Case {
        const char* name;
        double (*wrapped)(double);
        double (*native)(double);
        void (*wrappedArray)(Shared::DoubleArray*, const Shared::DoubleArray*);
        float (*wrappedFloat)(float);
        float (*nativeFloat)(float);
        void (*wrappedFloatArray)(Shared::FloatArray*, const Shared::FloatArray*);
    };
    const Case cases[] = {
        {"Watt2dBm", &W::Watt2dBm, &N::Watt2dBm, &W::Watt2dBm, &W::Watt2dBm, &N::Watt2dBm, &W::Watt2dBm},
        {"dBm2Volt", &W::dBm2Volt, &N::dBm2Volt, &W::dBm2Volt, &W::dBm2Volt, &N::dBm2Volt, &W::dBm2Volt},
        {"PeakVolt2dBm", &W::PeakVolt2dBm, &N::PeakVolt2dBm, &W::PeakVolt2dBm, &W::PeakVolt2dBm, &N::PeakVolt2dBm,
         &W::PeakVolt2dBm},
        {"Volt2dBV", &W::Volt2dBV, &N::Volt2dBV, &W::Volt2dBV, &W::Volt2dBV, &N::Volt2dBV, &W::Volt2dBV},
        {"Watt2dBV", &W::Watt2dBV, &N::Watt2dBV, &W::Watt2dBV, &W::Watt2dBV, &N::Watt2dBV, &W::Watt2dBV},
        {"dBV2Watt", &W::dBV2Watt, &N::dBV2Watt, &W::dBV2Watt, &W::dBV2Watt, &N::dBV2Watt, &W::dBV2Watt},
    };
    // Zero and negative values meet the scalar logarithm guards (a negative
    // power gives the sentinel level, never NaN).
    const std::vector<double> values = {1.0, 1e-3, 0.0, -1.0, 42.5};
    for (const Case& c : cases) {
        Shared::DoubleArray in;
        Shared::FloatArray inf;
        in.SetCount(static_cast<int>(values.size()));
        inf.SetCount(in.Count());
        for (int i = 0; i < in.Count(); ++i) {
            in[i] = values[i];
            inf[i] = static_cast<float>(values[i]);
        }
        Shared::DoubleArray out;
        Shared::FloatArray outf;
        c.wrappedArray(&out, &in);
        c.wrappedFloatArray(&outf, &inf);
        ASSERT_EQ(out.Count(), in.Count());
        for (int i = 0; i < in.Count(); ++i) {
            // Equality is exact for the scalar and the array form. It also rules out NaN, since
            // NaN is not equal to itself and would fail even if both sides returned it.
            EXPECT_EQ(out[i], c.native(values[i])) << c.name << " of " << values[i];
            EXPECT_EQ(c.wrapped(values[i]), c.native(values[i])) << c.name;
            // The reference is the native float function on the float input, not the double result
            // narrowed, because the two can round differently.
            EXPECT_EQ(outf[i], c.nativeFloat(inf[i])) << c.name << " of " << values[i];
            EXPECT_EQ(c.wrappedFloat(inf[i]), c.nativeFloat(inf[i])) << c.name;
        }
        // Source and destination may be the same array. This step comes last because it overwrites
        // in, while out still holds the separate result to compare with.
        c.wrappedArray(&in, &in);
        for (int i = 0; i < in.Count(); ++i) EXPECT_EQ(in[i], out[i]) << c.name << " in place";
    }
    EXPECT_FALSE(std::isnan(W::Watt2dBm(-1.0)));
    EXPECT_EQ(W::dBpT2dBuVm(10.0), N::dBpT2dBuVm(10.0));
    EXPECT_EQ(W::dBuVm2dBpT(10.0), N::dBuVm2dBpT(10.0));
    // The fields are 0, 7 and 14, so element 2 is compared with the scalar result for 14 and
    // element 1 with that for 7.
    const Shared::DoubleArray field = Sampled<double>(3, [](int i) { return i * 7.0; });
    Shared::DoubleArray converted;
    W::dBpT2dBuVm(&converted, &field);
    EXPECT_EQ(converted[2], N::dBpT2dBuVm(14.0));
    W::dBuVm2dBpT(&converted, &field);
    EXPECT_EQ(converted[1], N::dBuVm2dBpT(7.0));
}

TEST(ManagedUnitConversion, AnEmptyArrayGivesAnEmptyResultAndNullIsRefused) {
    const Shared::DoubleArray empty;
    // Starts with four elements so that the empty input must reduce Count to 0 and not merely
    // leave the result alone.
    Shared::DoubleArray out = Sampled<double>(4, [](int i) { return i; });
    DSPLWrapper::UnitConversion::Watt2dBm(&out, &empty);
    EXPECT_EQ(out.Count(), 0);
    EXPECT_THROW(DSPLWrapper::UnitConversion::Watt2dBm(&out, nullptr), System::ArgumentNullException);
    // The casts are needed to choose the float overload, as a bare nullptr would fit both
    // precisions.
    EXPECT_THROW(DSPLWrapper::UnitConversion::dBm2Watt(static_cast<Shared::FloatArray*>(nullptr),
                                                       static_cast<const Shared::FloatArray*>(nullptr)),
                 System::ArgumentNullException);
}

}  // namespace Quvenne::RF::VYX
