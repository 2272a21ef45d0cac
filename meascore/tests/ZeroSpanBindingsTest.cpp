// The zero-span bindings: AmpVsTime's static plans, its rebuild of the
// native zero span only when one of its four build inputs changed (an Init
// in between shows whether the object in use was replaced), a refused build
// that keeps the object in use, the "Not Initialized" messages and Apply
// against the native filter chain; the RBW filter binding's designs, limits
// and plans against the native filter, with its refusals translated.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "meascore/RBWFilter.h"
#include "meascore/SWZeroSpan.h"
#include "meascore/managed/AmpVsTime.h"
#include "meascore/managed/RBWFilter.h"
#include "meascore/tests/ManagedTestSupport.h"
#include "sigcore/managed/DSPLExceptionCatcher.h"

namespace MeasCoreManagedTest {
namespace MC = Quvenne::RF::Talsen::MeasCore;
using Quvenne::RF::VYX::DSPLWrapper::DSPLExceptionCatcher;
using Quvenne::RF::VYX::Shared::UIntArray;

namespace {

// n samples of a slow complex tone of amplitude amp.
IQArray ToneRecord(int n, double amp) {
    IQArray a;
    a.SetCount(n);
    // The phase advances by 0.01 rad per sample, one turn in about 628 samples, while the
    // magnitude stays at amp. The tone is slow enough to vary little over neighbouring samples.
    for (int i = 0; i < n; ++i)
        a[i] = {static_cast<float>(amp * std::cos(0.01 * i)), static_cast<float>(amp * std::sin(0.01 * i))};
    return a;
}

// Gives the native side the same float samples, so results of both sides can be compared for
// equality.
DSPL::VecCplx32 Native(const IQArray& a) {
    DSPL::VecCplx32 v(a.Count());
    for (int i = 0; i < a.Count(); ++i) v[i] = {a[i].I, a[i].Q};
    return v;
}

// Only the translated exception is caught. A native DSPLException that crossed the binding
// untranslated would escape and fail the test.
int TranslatedCode(const std::function<void()>& call) {
    try {
        call();
    } catch (const DSPLExceptionCatcher& e) {
        return e.ErrorCode;
    }
    ADD_FAILURE() << "nothing raised";
    // Reached only after the failure was recorded; 0 differs from the 10002 the callers expect.
    return 0;
}

// The four inputs that decide whether AmpVsTime builds a new native object, in the order of
// createSWZeroSpan's arguments.
struct Build {
    double maxSpan, maxFreq, bandwidth;
    long long decimation;
};

// The trace a native zero span built and planned from b gives for in.
DSPL::VecReal32 NativeTrace(const Build& b, const IQArray& in, DSPL::PowerUnit unit, double& outputRate,
                            std::int64_t& preCharge) {
    // Builds a fresh native object per call, so no earlier plan can influence the reference trace.
    // Init has to come before ApplyRBW because it makes the plan that the filtering uses, and it
    // also fills the two output references.
    DSPL::SWZeroSpan zs(b.maxSpan, b.maxFreq);
    zs.Init(preCharge, outputRate, b.bandwidth, b.decimation, b.maxFreq);
    DSPL::VecCplx32 x = Native(in);
    DSPL::VecReal32 out;
    zs.ApplyRBW(out, x, unit);
    return out;
}

constexpr Build BASE{40.0, 56.0, 1.0, 1};  // four times decimated: rate 14, pre-charge 348
// Well above the longest pre-charge expected here, 348, so samples remain after the filters have
// filled.
constexpr int RECORD = 2000;

}  // namespace

// ---- AmpVsTime ---------------------------------------------------------------------------
TEST(AmpVsTime, StaticPlansAreTheNativeOnes) {
    long long d = 0;
    double rate = 0.0;
    EXPECT_EQ(MC::AmpVsTime::GetDecimationRate(d, rate, 56.0, 1.0), 0);
    EXPECT_EQ(d, 4);
    EXPECT_EQ(rate, 14.0);
    // Writes over the 4 and 14 of the first plan, so the expected 1 and 56 show that both outputs
    // are set without decimation too.
    MC::AmpVsTime::GetDecimationRate(d, rate, 56.0, 3.0);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(rate, 56.0);
    EXPECT_EQ(TranslatedCode([&] { MC::AmpVsTime::GetDecimationRate(d, rate, 56.0, 0.0); }), 10002);
    EXPECT_EQ(MC::AmpVsTime::GetMaxRBW(56.0), DSPL::SWZeroSpan::GetMaxRBW(56.0));
    EXPECT_EQ(MC::AmpVsTime::GetMaxRBW(56.0, 56.0), DSPL::SWZeroSpan::GetMaxRBW(56.0, 56.0));
    EXPECT_DOUBLE_EQ(MC::AmpVsTime::GetMaxRBW(28.0, 56.0), 2.8);  // another rate: rate x 0.1
}

TEST(AmpVsTime, OperationsBeforeABuildRaiseNotInitialized) {
    MC::AmpVsTime avt;
    long long pre = 0;
    double span = 0.0, rate = 0.0;
    // The missing object is reported as a plain managed exception with the method's name, not as a
    // translated native error.
    EXPECT_EQ(MessageOf<System::Exception>([&] { avt.Init(pre, span, rate, 1.0, 1, 56.0); }),
              "AmpVsTime.Init - Not Initialized");
    FloatArray out;
    // A valid record and output array, so that the missing build is the only possible reason for
    // the message.
    const IQArray in = ToneRecord(100, 1.0);
    EXPECT_EQ(MessageOf<System::Exception>([&] { avt.Apply(&out, &in, MC::PowerUnit::PowerUnitIndBm); }),
              "AmpVsTime.Apply - Not Initialized");
}

TEST(AmpVsTime, TheBuildAnswersTheNativePlan) {
    // Without decimation the rate stays 56; a factor of 4 gives 56 / 4 = 14. The third case
    // reaches the same rate as the second with another pre-charge, so the rate alone does not
    // identify a plan.
    const struct {
        Build b;
        double rate;
        long long preCharge;
    } cases[] = {{{40.0, 56.0, 3.0, 1}, 56.0, 39}, {BASE, 14.0, 348}, {{40.0, 56.0, 1.0, 2}, 14.0, 2 * 39 + 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "bandwidth " << c.b.bandwidth << ", decimation " << c.b.decimation);
        MC::AmpVsTime avt;
        double rate = 0.0;
        long long pre = 0;
        avt.createSWZeroSpan(c.b.maxSpan, c.b.maxFreq, c.b.bandwidth, c.b.decimation, rate, pre);
        EXPECT_EQ(rate, c.rate);
        EXPECT_EQ(pre, c.preCharge);
        const IQArray in = ToneRecord(RECORD, 0.5);
        for (const MC::PowerUnit unit : {MC::PowerUnit::PowerUnitInLinear, MC::PowerUnit::PowerUnitIndBm}) {
            FloatArray out;
            avt.Apply(&out, &in, unit);
            double nativeRate = 0.0;
            std::int64_t nativePre = 0;
            // The managed and native units are separate enum types with matching numbers, hence
            // the cast by way of int. The binding is used for both units in turn while the
            // reference is new each time.
            const DSPL::VecReal32 want =
                NativeTrace(c.b, in, static_cast<DSPL::PowerUnit>(static_cast<int>(unit)), nativeRate, nativePre);
            ASSERT_EQ(out.Count(), want.GetSize());
            // An empty trace on both sides would make the loop below pass without comparing
            // anything.
            ASSERT_GT(out.Count(), 0);
            for (int i = 0; i < out.Count(); ++i) ASSERT_EQ(out[i], want[i]) << i;
        }
    }
    // A constant of 0.5 V settles at 0.5 V, 20 log10(0.5) + 10 dBm.
    MC::AmpVsTime avt;
    double rate = 0.0;
    long long pre = 0;
    avt.createSWZeroSpan(40.0, 56.0, 3.0, 1, rate, pre);
    IQArray constant;
    constant.SetCount(RECORD);
    for (int i = 0; i < RECORD; ++i) constant[i] = {0.5f, 0.0f};
    FloatArray volts, dbm;
    avt.Apply(&volts, &constant, MC::PowerUnit::PowerUnitInLinear);
    avt.Apply(&dbm, &constant, MC::PowerUnit::PowerUnitIndBm);
    // Without decimation the trace is the record less the pre-charge: 2000 - 39 = 1961.
    ASSERT_EQ(volts.Count(), RECORD - 39);
    EXPECT_NEAR(volts[100], 0.5, 1e-5);
    // 20 log10(0.5) is about -6.02, so the expected level is about 3.98 dBm.
    EXPECT_NEAR(dbm[100], 20.0 * std::log10(0.5) + 10.0, 1e-3);
}

TEST(AmpVsTime, TheNativeObjectIsRebuiltOnlyWhenABuildInputChanged) {
    // After the build, Init re-plans the object in use for a bandwidth of 3
    // (no decimation: RECORD - 39 outputs).  A build with the same inputs
    // keeps that object (and answers the kept plan); a changed input makes a
    // new one with its own plan.
    const IQArray in = ToneRecord(RECORD, 1.0);
    // Each row after the first differs from BASE in exactly one input, so a comparison that left
    // out one of the four would fail in its own row.
    const struct {
        const char* what;
        Build b;
        bool rebuilt;
    } cases[] = {
        {"same inputs", BASE, false},
        {"maximum span", {20.0, 56.0, 1.0, 1}, true},
        {"maximum frequency", {40.0, 112.0, 1.0, 1}, true},
        {"filter bandwidth", {40.0, 56.0, 0.5, 1}, true},
        {"decimation factor", {40.0, 56.0, 1.0, 2}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MC::AmpVsTime avt;
        double rate = 0.0;
        long long pre = 0;
        avt.createSWZeroSpan(BASE.maxSpan, BASE.maxFreq, BASE.bandwidth, BASE.decimation, rate, pre);
        ASSERT_EQ(pre, 348);
        long long initPre = 0;
        double span = 0.0, initRate = 0.0;
        // Leaves a mark on the object: its plan now differs from the one the build answered, and
        // the length of a later trace tells which plan is in use.
        EXPECT_EQ(avt.Init(initPre, span, initRate, 3.0, 1, 56.0), 0);
        EXPECT_EQ(initPre, 39);
        EXPECT_EQ(initRate, 56.0);
        EXPECT_EQ(span, 40.0);  // 40 x 56 / 56

        avt.createSWZeroSpan(c.b.maxSpan, c.b.maxFreq, c.b.bandwidth, c.b.decimation, rate, pre);
        FloatArray out;
        avt.Apply(&out, &in, MC::PowerUnit::PowerUnitInLinear);
        if (!c.rebuilt) {
            // The answers come from the stored build, 14 and 348, although the object now runs at
            // 56 with a pre-charge of 39.
            EXPECT_EQ(rate, 14.0);  // the kept answer of the build
            EXPECT_EQ(pre, 348);
            EXPECT_EQ(out.Count(), RECORD - 39);  // Init's plan is still in use
            continue;
        }
        double wantRate = 0.0;
        std::int64_t wantPre = 0;
        const DSPL::VecReal32 want = NativeTrace(c.b, in, DSPL::PowerUnitInLinear, wantRate, wantPre);
        EXPECT_EQ(rate, wantRate);
        EXPECT_EQ(pre, wantPre);
        ASSERT_EQ(out.Count(), want.GetSize());
        // Shorter than the 1961 outputs of Init's plan, so that plan is gone along with the old
        // object.
        EXPECT_LT(out.Count(), RECORD - 39);
        for (int i = 0; i < out.Count(); ++i) ASSERT_EQ(out[i], want[i]) << i;
    }
}

TEST(AmpVsTime, ARefusedBuildKeepsTheObjectInUse) {
    MC::AmpVsTime avt;
    double rate = 0.0;
    long long pre = 0;
    avt.createSWZeroSpan(BASE.maxSpan, BASE.maxFreq, BASE.bandwidth, BASE.decimation, rate, pre);
    long long initPre = 0;
    double span = 0.0, initRate = 0.0;
    // Sets the undecimated plan as a mark again; it must survive the three refusals that follow.
    avt.Init(initPre, span, initRate, 3.0, 1, 56.0);
    // An upstream decimation of 0 and a bandwidth of 0: refused by the native plan.
    EXPECT_EQ(TranslatedCode([&] { avt.createSWZeroSpan(40.0, 56.0, 1.0, 0, rate, pre); }), 10002);
    EXPECT_EQ(TranslatedCode([&] { avt.createSWZeroSpan(40.0, 56.0, 0.0, 1, rate, pre); }), 10002);
    // A refused Init must not disturb the plan in use either.
    EXPECT_EQ(TranslatedCode([&] { avt.Init(initPre, span, initRate, 1.0, 0, 56.0); }), 10002);
    // The last accepted build still counts: the same inputs keep the object.
    avt.createSWZeroSpan(BASE.maxSpan, BASE.maxFreq, BASE.bandwidth, BASE.decimation, rate, pre);
    EXPECT_EQ(rate, 14.0);
    EXPECT_EQ(pre, 348);
    FloatArray out;
    const IQArray in = ToneRecord(RECORD, 1.0);
    avt.Apply(&out, &in, MC::PowerUnit::PowerUnitInLinear);
    // 1961 outputs again. Had a refused build stored its inputs, the repeated BASE build would
    // have looked like a change and brought back the decimated plan.
    EXPECT_EQ(out.Count(), RECORD - 39);
}

TEST(AmpVsTime, AfterDisposeNothingHappens) {
    MC::AmpVsTime avt;
    double rate = 0.0;
    long long pre = 0;
    avt.createSWZeroSpan(40.0, 56.0, 3.0, 1, rate, pre);
    avt.Dispose();
    // Set to 1 so that the zeros expected below are seen to be written and not just left over.
    rate = 1.0;
    pre = 1;
    avt.createSWZeroSpan(40.0, 56.0, 1.0, 1, rate, pre);
    EXPECT_EQ(rate, 0.0);
    EXPECT_EQ(pre, 0);
    long long initPre = 0;
    double span = 0.0;
    // Returns 0 quietly, unlike the call on an object that was never built, which raises Not
    // Initialized.
    EXPECT_EQ(avt.Init(initPre, span, rate, 3.0, 1, 56.0), 0);
    // One element as a marker: a real run over 100 samples would change the count.
    FloatArray out = Floats({1.0f});
    const IQArray in = ToneRecord(100, 1.0);
    avt.Apply(&out, &in, MC::PowerUnit::PowerUnitInLinear);
    EXPECT_EQ(out.Count(), 1);
}

// ---- RBWFilter ---------------------------------------------------------------------------
TEST(RBWFilterBinding, DesignsAreTheNativeOnes) {
    MC::RBWFilter filter(40.0f, 100.0f);
    // Takes the same sequence of calls as the binding, since GetProperties depends on the design
    // made last.
    DSPL::RBWFilter native(40.0f, 100.0f);
    // Float taps of 44: two zeros, the 40 window values, two zeros.
    const struct {
        float rate, bandwidth;
        int taps;
    } designs[] = {{100.0f, 10.0f, 44}, {50.0f, 10.0f, 40}, {100.0f, 2.0f, 61}};
    for (const auto& d : designs) {
        SCOPED_TRACE(d.taps);
        FloatArray taps;
        filter.Apply(&taps, d.rate, d.bandwidth, d.taps);
        DSPL::VecReal32 want;
        native.Apply(want, d.rate, d.bandwidth, d.taps);
        ASSERT_EQ(taps.Count(), d.taps);
        for (int i = 0; i < d.taps; ++i) EXPECT_EQ(taps[i], want[i]) << i;

        UIntArray quantized;
        filter.Apply(&quantized, d.rate, d.bandwidth, d.taps, 16);
        DSPL::VecUInt32 wantQ;
        native.Apply(wantQ, d.rate, d.bandwidth, d.taps, 16);
        ASSERT_EQ(quantized.Count(), d.taps);
        for (int i = 0; i < d.taps; ++i) EXPECT_EQ(quantized[i], wantQ[i]) << i;
        float gain = 0.0f, delay = 0.0f, wantGain = 0.0f, wantDelay = 0.0f;
        filter.GetProperties(gain, delay);
        native.GetProperties(wantGain, wantDelay);
        EXPECT_EQ(gain, wantGain);
        // A symmetric filter delays by half its length: 21.5 samples for 44 taps, 19.5 for 40 and
        // 30 for 61.
        EXPECT_EQ(delay, (d.taps - 1) * 0.5f);

        filter.GetQuantizedCoefZSO(&quantized, d.rate, d.bandwidth, d.taps, 18);
        native.GetQuantizedCoefZSO(wantQ, d.rate, d.bandwidth, d.taps, 18);
        ASSERT_EQ(quantized.Count(), d.taps);
        for (int i = 0; i < d.taps; ++i) EXPECT_EQ(quantized[i], wantQ[i]) << i;
    }
    FloatArray taps;
    filter.Apply(&taps, 100.0f, 10.0f, 44);
    EXPECT_EQ(taps[0], 0.0f);
    EXPECT_EQ(taps[43], 0.0f);
    EXPECT_GT(taps[21], 0.0f);
}

TEST(RBWFilterBinding, DefaultsLimitsAndPlans) {
    UIntArray quantized;
    MC::RBWFilter::GetDefaultCoef(&quantized, 5, 16);
    ASSERT_EQ(quantized.Count(), 5);
    // 32767 is 2^15 - 1, the largest signed 16-bit value. One full-scale tap followed by zeros
    // passes the signal on without delay.
    EXPECT_EQ(quantized[0], 32767u);
    for (int i = 1; i < 5; ++i) EXPECT_EQ(quantized[i], 0u);
    FloatArray taps;
    MC::RBWFilter::GetDefaultCoef(&taps, 3);
    EXPECT_EQ(Values(taps), (std::vector<float>{1.0f, 0.0f, 0.0f}));
    float gain = 0.0f, delay = 1.0f;
    MC::RBWFilter::GetDefaultProperties(gain, delay);
    EXPECT_EQ(gain, 1.0f);
    EXPECT_EQ(delay, 0.0f);

    MC::RBWFilter filter(40.0f, 100.0f);
    // At the rate given to the constructor the limit is 40 percent of it, that is 40; at another
    // rate the factor is 0.1, so 50 gives 5.
    EXPECT_EQ(filter.GetMaxRBW(), 100.0f * 0.4f);
    EXPECT_EQ(filter.GetMaxRBW(100.0f), 100.0f * 0.4f);
    EXPECT_EQ(filter.GetMaxRBW(50.0f), 50.0f * 0.1f);
    // The expected factors are written out besides the comparison with the native filter: the
    // numbers pin the plan itself, the comparison pins the binding. At a source rate of 100, a
    // bandwidth of 6 keeps the rate and 5 halves it.
    const struct {
        float source, bandwidth;
        long long d;
    } plans[] = {{100.0f, 6.0f, 1}, {100.0f, 5.0f, 2}, {50.0f, 2.5f, 1}, {50.0f, 1.0f, 4}};
    DSPL::RBWFilter native(40.0f, 100.0f);
    for (const auto& p : plans) {
        long long d = 0;
        float rate = 0.0f, wantRate = 0.0f;
        std::int64_t wantD = 0;
        filter.GetDecimationFactor(d, rate, p.source, p.bandwidth);
        native.GetDecimationFactor(wantD, wantRate, p.source, p.bandwidth);
        EXPECT_EQ(d, p.d) << p.bandwidth;
        EXPECT_EQ(d, wantD);
        EXPECT_EQ(rate, wantRate);
    }
    float meas = 0.0f, possible = 0.0f, wantMeas = 0.0f, wantPossible = 0.0f;
    for (const float requested : {50.0f, 1.0f}) {
        MC::RBWFilter::GetMeasBW(meas, possible, requested, 100.0, 0.8f);
        DSPL::RBWFilter::GetMeasBW(wantMeas, wantPossible, requested, 100.0, 0.8f);
        EXPECT_EQ(meas, wantMeas) << requested;
        EXPECT_EQ(possible, wantPossible) << requested;
    }
}

TEST(RBWFilterBinding, RefusedDesignsLeaveTranslated) {
    MC::RBWFilter filter(40.0f, 100.0f);
    // A marker that must survive both the refused design and the call after Dispose.
    FloatArray taps = Floats({7.0f});
    UIntArray quantized;
    const std::function<void()> refused[] = {
        [&] { filter.Apply(&taps, 100.0f, 10.0f, 39); },           // fewer taps than the design
        [&] { filter.Apply(&quantized, 100.0f, 10.0f, 40, 33); },  // word length
        [&] { filter.GetQuantizedCoefZSO(&quantized, 100.0f, 10.0f, 0, 16); },
        [&] { MC::RBWFilter::GetDefaultCoef(&quantized, 0, 16); },
        [&] {
            long long d;
            float r;
            filter.GetDecimationFactor(d, r, 100.0f, 0.0f);
        },  // no end to the plan
    };
    // Different causes, one code: they all arrive as the translated invalid-parameter error 10002.
    for (const auto& call : refused) EXPECT_EQ(TranslatedCode(call), 10002);
    EXPECT_EQ(Values(taps), (std::vector<float>{7.0f}));  // the array is not touched
    filter.Dispose();
    // The same design succeeds on a live filter, so the unchanged array is due to Dispose alone.
    // The getters then answer 0 instead of raising.
    filter.Apply(&taps, 100.0f, 10.0f, 44);
    EXPECT_EQ(taps.Count(), 1);
    EXPECT_EQ(filter.GetMaxRBW(), 0.0f);
    float gain = 1.0f, delay = 1.0f;
    filter.GetProperties(gain, delay);
    EXPECT_EQ(gain, 0.0f);
}

}  // namespace MeasCoreManagedTest
