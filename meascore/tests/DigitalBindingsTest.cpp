// The digital bindings: the digital source's calling-order assertions
// (reported, the call goes on), its source refusal and native results; the
// IQ downconverter's output estimate against its own enquiry plan, with the
// probe and quotient of 0; and the "Not Initialized" messages of the zoom
// and the IQT reader.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "meascore/DigitalIQDownconverter.h"
#include "meascore/DigitalSource.h"
#include "meascore/managed/DigitalIQDownconverterDSP.h"
#include "meascore/managed/DigitalSourceMCpp.h"
#include "meascore/managed/DigitalZoomMCpp.h"
#include "meascore/managed/IQTReaderMCpp.h"
#include "meascore/tests/ManagedTestSupport.h"
#include "sigcore/managed/DSPLExceptionCatcher.h"

namespace Quvenne::RF::Talsen::MeasCore {
using MeasCoreManagedTest::AssertionReports;
using MeasCoreManagedTest::FloatArray;
using MeasCoreManagedTest::IQArray;
using MeasCoreManagedTest::MessageOf;

// Walks one object through its calling order: before Initialize, before a source, before
// parameters, in the proper order, and after a change of source. The reports are cleared between
// stages, so each count covers its own stage only.
TEST(DigitalSourceMCpp, CallsOutOfOrderAreReportedAndGoOn) {
    AssertionReports asserts;
    DigitalSourceMCpp ds;
    EXPECT_FALSE(ds.SetSource(100e6, 40e6, 112e6));  // before Initialize: reported, nothing to run
    ASSERT_EQ(asserts.reports.size(), 1u);
    EXPECT_EQ(asserts.reports[0], "DigitalSourceMCpp.SetSource - Not Initialized");

    ds.Initialize();
    asserts.reports.clear();
    // Until SetParameters succeeds the last result is the marker kNoParameters, and until a source
    // is accepted the span reads -1.
    EXPECT_EQ(ds.LastSetParametersResult(), DigitalSourceMCpp::kNoParameters);
    EXPECT_EQ(ds.SourceSpan(), -1.0);
    // The returned rate is ignored; what matters is that the early call adds exactly one report
    // and does not throw.
    ds.GetSampFreq();  // before SetParameters
    EXPECT_EQ(asserts.reports.size(), 1u);
    // Both effects are expected from one call: the report is added first, and since the call goes
    // on, the native error then leaves as an exception.
    EXPECT_THROW(ds.SetParameters(100e6, 1e6), Quvenne::RF::VYX::DSPLWrapper::DSPLExceptionCatcher);  // no source
    EXPECT_EQ(asserts.reports.size(), 2u);
    EXPECT_EQ(asserts.reports[1], "DigitalSourceMCpp.SetParameters - SetSource not called");

    asserts.reports.clear();
    ASSERT_TRUE(ds.SetSource(28e6, 40e6, 112e6));
    EXPECT_EQ(ds.SourceSpan(), 40e6);
    const int delay = ds.SetParameters(30e6, 5e6);
    EXPECT_EQ(ds.LastSetParametersResult(), delay);
    // A separate native object given the same two calls serves as the reference for all the
    // results below.
    DSPL::DigitalSource native;
    native.SetSource(28e6, 40e6, 112e6);
    EXPECT_EQ(delay, native.SetParameters(30e6, 5e6));
    EXPECT_EQ(ds.GetSampFreq(), native.GetSampFreq());
    EXPECT_EQ(ds.GetRequiredOrigDataLen(1000), native.GetRequiredOrigDataLen(1000));
    EXPECT_EQ(ds.GetPrePostChargeSamples(), native.GetPreChargeTime());
    double rate = 0.0;
    long long outLen = 0;
    ds.GetOutputParameters(rate, outLen, 100000);
    double nativeRate = 0.0;
    // The native length has a variable of its own because std::int64_t and long long can be
    // different types, and a reference to one does not bind to the other.
    std::int64_t nativeLen = 0;
    native.GetOutputParameters(nativeRate, nativeLen, 100000);
    EXPECT_EQ(rate, nativeRate);
    EXPECT_EQ(outLen, nativeLen);
    EXPECT_TRUE(asserts.reports.empty());

    // A new source asks for SetParameters again.
    ASSERT_TRUE(ds.SetSource(28e6, 20e6, 112e6));
    // The second SetSource discards the stored delay, so the next query is reported as out of
    // order again.
    EXPECT_EQ(ds.LastSetParametersResult(), DigitalSourceMCpp::kNoParameters);
    ds.GetRequiredOrigDataLen(10);
    EXPECT_EQ(asserts.reports.size(), 1u);
}

TEST(DigitalSourceMCpp, ASourceIsRefusedOnlyWhenAllThreeConditionsMeet) {
    DigitalSourceMCpp ds;
    ds.Initialize();
    // The lower edge is centre minus half the span: here -1 MHz, with the span at 0 and the rate
    // of -1 below it, so all three conditions meet. Each call after it breaks just one of them.
    EXPECT_FALSE(ds.SetSource(-1e6, 0.0, -1.0));  // span 0, rate below it, lower edge below 0
    EXPECT_EQ(ds.SourceSpan(), -1.0);
    EXPECT_TRUE(ds.SetSource(1e6, 0.0, -1.0));    // the lower edge is not below 0
    EXPECT_TRUE(ds.SetSource(-1e6, 0.0, 10.0));   // the rate is not below the span
    // The lower edge is -1 MHz - 20 MHz = -21 MHz and the rate of 10 MHz is below the span of 40
    // MHz, yet the positive span alone is enough for acceptance.
    EXPECT_TRUE(ds.SetSource(-1e6, 40e6, 10e6));  // the span is above 0
    EXPECT_EQ(ds.SourceSpan(), 40e6);
}

TEST(DigitalSourceMCpp, ApplyGivesTheNativeOutput) {
    DigitalSourceMCpp ds;
    ds.Initialize();
    ds.SetSource(28e6, 40e6, 112e6);
    ds.SetParameters(30e6, 5e6);
    DSPL::DigitalSource native;
    native.SetSource(28e6, 40e6, 112e6);
    native.SetParameters(30e6, 5e6);
    // The block length comes from the native plan, as many inputs as 256 outputs need, so the
    // filter has enough samples to produce output.
    const int n = static_cast<int>(native.GetRequiredOrigDataLen(256));
    IQArray in;
    in.SetCount(n);
    DSPL::VecCplx32 nativeIn(n);
    for (int i = 0; i < n; ++i) {
        in[i] = {static_cast<float>(std::cos(0.11 * i)), static_cast<float>(std::sin(0.07 * i))};
        nativeIn[i] = {in[i].I, in[i].Q};
    }
    IQArray out;
    // The wrapper takes the fraction before the flag and the native call takes them the other way
    // round. A bool and a double convert into each other silently, so a mix-up would still
    // compile.
    ds.Apply(&out, &in, 0.25, true);
    DSPL::VecCplx32 nativeOut;
    native.Apply(nativeOut, nativeIn, true, 0.25);
    // This must stop the test on a mismatch, because the loop indexes both outputs with one count.
    ASSERT_EQ(out.Count(), nativeOut.GetSize());
    for (int i = 0; i < out.Count(); ++i) {
        EXPECT_EQ(out[i].I, nativeOut[i].re);
        EXPECT_EQ(out[i].Q, nativeOut[i].im);
    }
}

TEST(DigitalIQDownconverterDSP, TheOutputEstimateDividesByTheInputsPerOutputOfTheProbePlan) {
    const double fs = 112e6;
    const struct {
        double span;
        int input;
    } cases[] = {{5e6, 1000000}, {1e6, 250000}, {40e6, 5000}, {5e6, 10}};
    // Each case rebuilds the estimate by hand: plan a long probe output of q samples, take the
    // pre-charge off both ends of the required input, and divide by q to get inputs per output.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.span);
        DigitalIQDownconverterDSP dsp;
        int estimate = -1;
        dsp.GetIQSamples(30e6, fs, c.span, c.input, estimate);
        // The probe plan's own numbers.
        const int q = static_cast<int>(std::trunc(c.span * 1e9 / fs));
        DSPL::DigitalIQDownconverter native;
        double rate = 0.0, preCharge = 0.0;
        int required = 0;
        native.SetParameters(rate, required, preCharge, 30e6, fs, c.span, q, true);
        const long long p = static_cast<long long>(preCharge);
        // Integer division, so any fraction of an input per output is dropped.
        const long long perOutput = (required - 2 * p) / q;
        // The next line divides by this value, so a zero has to end the test here.
        ASSERT_GT(perOutput, 0);
        // An input shorter than both pre-charges would give a negative quotient; the estimate is
        // held at 0 instead.
        EXPECT_EQ(estimate, std::max<long long>(0, (c.input - 2 * p) / perOutput));
        // The estimate is what the stream delivers: a block of that many inputs gives it.
        if (c.input == 250000) {
            double r2 = 0.0, p2 = 0.0;
            int req2 = 0;
            native.SetParameters(r2, req2, p2, 30e6, fs, c.span, estimate, true);
            EXPECT_LE(req2, c.input);
        }
    }
}

TEST(DigitalIQDownconverterDSP, AProbeOfZeroGivesNoOutputs) {
    DigitalIQDownconverterDSP dsp;
    int estimate = -1;
    // requiredSpan x 1e9 below the sample rate: q = 0, no quotient.
    dsp.GetIQSamples(0.0, 112e6, 0.1, 1000000, estimate);
    EXPECT_EQ(estimate, 0);
    // A NaN span gives no usable probe length either and must end in the same 0.
    dsp.GetIQSamples(0.0, 112e6, std::nan(""), 1000000, estimate);
    EXPECT_EQ(estimate, 0);
    dsp.Dispose();
    // These arguments give a normal plan on a live object, so the 0 comes from the disposal.
    dsp.GetIQSamples(30e6, 112e6, 5e6, 1000000, estimate);
    EXPECT_EQ(estimate, 0);
}

TEST(DigitalZoomMCpp, OperationsBeforeInitializeRaiseNotInitialized) {
    DigitalZoomMCpp zoom;
    // Here an early call throws, unlike the digital source, which reports and goes on; the whole
    // message text is compared.
    EXPECT_EQ(MessageOf<System::Exception>(
                  [&] { zoom.SetParameters(100e6, 1e6, 1e3, WindowType::Kaiser, 0.0); }),
              "DigitalZoomMCpp.SetParameters - Not Initialized");
    FloatArray spectrum;
    IQArray iq;
    double spacing = 0.0;
    EXPECT_EQ(MessageOf<System::Exception>([&] { zoom.GetSpectrum(&spectrum, spacing, &iq); }),
              "DigitalZoomMCpp.GetSpectrum - Not Initialized");
    zoom.Initialize(100e6, 40e6, 56e6);
    EXPECT_GT(zoom.SetParameters(100e6, 1e6, 10e3, WindowType::Kaiser, 0.0), 0);
    // The source covers 100 MHz plus or minus 20 MHz. A request at 200 MHz is answered with -1 and
    // no exception, so callers have to check the result.
    EXPECT_EQ(zoom.SetParameters(200e6, 1e6, 10e3, WindowType::Kaiser, 0.0), -1);  // outside the source
}

TEST(IQTReaderMCpp, OperationsBeforeInitializeRaiseNotInitializedInTheirOwnWords) {
    IQTReaderMCpp reader;
    IQArray data;
    // The messages begin with IQTFileReaderWrapper and not with the class's own name, and both
    // GetData overloads share one text. The calls are stored as lambdas that hold reader and data
    // by reference, so both must outlive the table.
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[&] { reader.GetData(&data); }, "IQTFileReaderWrapper.GetData - Not Initialized"},
        {[&] { reader.GetData(&data, 0, 10); }, "IQTFileReaderWrapper.GetData - Not Initialized"},
        {[&] { reader.ReadIQData(&data, 0, 10); }, "IQTFileReaderWrapper.ReadIQData - Not Initialized"},
        {[&] { reader.GetDataSize(); }, "IQTFileReaderWrapper.GetDataSize - Not Initialized"},
        {[&] { reader.GetBlockSize(); }, "IQTFileReaderWrapper.GetBlockSize - Not Initialized"},
        {[&] { reader.GetCenterFrequency(); }, "IQTFileReaderWrapper.GetCenterFrequency - Not Initialized"},
        {[&] { reader.GetNofSamplesInBlock(); }, "IQTFileReaderWrapper.GetNofSamplesInBlock - Not Initialized"},
        {[&] { reader.GetSamplingFrequency(); }, "IQTFileReaderWrapper.GetSamplingFrequency - Not Initialized"},
        {[&] { reader.GetSpan(); }, "IQTFileReaderWrapper.GetSpan - Not Initialized"},
        {[&] { reader.GetDataScalingFactor(); }, "IQTFileReaderWrapper.GetDataScalingFactor - Not Initialized"},
    };
    for (const auto& [call, message] : cases) EXPECT_EQ(MessageOf<System::Exception>(call), message);
    // A file that cannot be opened leaves as the native error, translated.
    EXPECT_THROW(reader.Initialize("/nonexistent/file.iqt"), Quvenne::RF::VYX::DSPLWrapper::DSPLExceptionCatcher);
    // Disposal changes the answer: the same GetDataSize that raised Not Initialized above now
    // returns 0 quietly.
    reader.Dispose();
    EXPECT_EQ(reader.GetDataSize(), 0);
}

}  // namespace Quvenne::RF::Talsen::MeasCore
