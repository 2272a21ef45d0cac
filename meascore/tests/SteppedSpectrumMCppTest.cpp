// The stepped spectrum of the binding layer: the segment array against the
// native plan, invalid set-ups (reported, empty, the native object as it
// was), the minimum spectrum counts, decimated traces, chunks combined by
// the detector, the per-detector cache under video bandwidth, the four
// per-trace CISPR buffers (a recording detector behind the native seam) and
// their index check, the "/ssdump" switch, instance numbers and disposal.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "meascore/SteppedSpectrum.h"
#include "meascore/StepCisprDetector.h"
#include "meascore/managed/SteppedSpectrumMCpp.h"
#include "meascore/tests/ManagedTestSupport.h"
#include "meascore/tests/SimTestSupport.h"
#include "meascore/tests/SteppedSpectrumTestSupport.h"
#include "platform/os/CommandLine.h"
#include "sigcore/dsp/Detector.h"

namespace Quvenne::RF::Talsen::MeasCore {
using MeasCoreManagedTest::AssertionReports;
using MeasCoreManagedTest::FloatArray;
using MeasCoreManagedTest::Floats;
using MeasCoreManagedTest::IQArray;
using MeasCoreManagedTest::Values;
namespace Steps = DSPL::SteppedTest;

namespace {

// Exercises the binding layer's stepped spectrum from planning to finished trace data. Plan sets
// up an object with the shared constants, and Record makes repeatable input as long as a step's
// sample count. Data then takes one of two paths: ComputeSpectrumSegment goes straight to an
// output, or ComputeSpectrumSegmentNoDetector fills a cache from which the partial and finalize
// calls produce detector results for each trace. Both paths need a successful Initialize first,
// and the second needs its calls in that order.
constexpr double CENTER = 2e9;
constexpr double SPAN = 200e6;
constexpr double RBW = 300e3;
// 801 points make 800 bins, so the 200 MHz span gives a bin of 250 kHz.
constexpr int POINTS = 801;

// The vbw flag and its value travel together: 30 kHz when the flag is on, 0 when it is off. The
// detector given here is the planned one; the two-stage calls name their own detector again.
SteppedSpectrumMCpp::Segments Plan(SteppedSpectrumMCpp& ss, DetectorType detector = DetectorType::Max,
                                   bool vbw = false) {
    return ss.Initialize(CENTER, SPAN, RBW, WindowType::Kaiser, POINTS, Steps::ACQ_SPAN, Steps::FS, detector, 0, 0,
                         vbw, vbw ? 30e3 : 0.0, false);
}

// A noisy tone record for step `step` of the plan.
IQArray Record(int samples, unsigned seed) {
    IQArray a;
    a.SetCount(samples);
    // The seed fixes the whole record, so two calls with equal arguments give identical data, and
    // different seeds give the same tone with different noise.
    unsigned s = seed;
    for (int i = 0; i < samples; ++i) {
        // Relies on unsigned arithmetic wrapping around, which is well defined, to step the
        // pseudo-random sequence.
        s = s * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves a 24-bit value, which a float holds exactly; dividing by
        // 2^24 and subtracting 0.5 gives noise from -0.5 up to, but not including, 0.5.
        const float noise = static_cast<float>(s >> 8) / 16777216.0f - 0.5f;
        // The tone advances 0.3 rad per sample. The noise is scaled to at most 0.005 and added to
        // the real part only, so it alters the spectrum slightly without hiding the tone.
        a[i] = {static_cast<float>(std::cos(0.3 * i)) + 0.01f * noise, static_cast<float>(std::sin(0.3 * i))};
    }
    return a;
}

TEST(SteppedSpectrumMCpp, TheSegmentArrayFollowsTheNativePlanAndCoversTheTrace) {
    SteppedSpectrumMCpp ss;
    const auto segments = Plan(ss);
    // A native object set up with the same centre and span serves as the reference, so the test
    // holds no step frequencies of its own.
    DSPL::SteppedSpectrum native;
    Steps::Request r;
    r.span = SPAN;
    r.center = CENTER;
    const Steps::Plan p = Steps::InitWith(native, r);
    ASSERT_EQ(segments.Length(), p.freqs.GetSize());
    // More than one step is needed for the offsets to mean anything, and segments[1] is read
    // further down.
    ASSERT_GT(segments.Length(), 1);
    const double bin = SPAN / (POINTS - 1);
    // Running sum of the points of the steps before this one, which is where the step's points
    // begin in the whole trace.
    int offset = 0;
    for (int i = 0; i < segments.Length(); ++i) {
        SCOPED_TRACE(i);
        const StepSegment& g = segments[i];
        EXPECT_EQ(g.center, p.freqs[i]);
        EXPECT_EQ(g.span, p.spans[i]);
        EXPECT_EQ(g.samples, p.samples[i]);
        EXPECT_EQ(g.points, p.points[i]);
        EXPECT_EQ(g.offset, offset);
        EXPECT_EQ(ss.GetSpectrumOffset(i), offset);
        EXPECT_EQ(ss.GetNumberSamples(i), g.samples);
        // n points enclose n - 1 bins, so a step of 33 points covers 32 x 250 kHz = 8 MHz. This is
        // the part of the trace the step supplies, not the acquisition span in g.span.
        EXPECT_DOUBLE_EQ(g.segmentSpan, (g.points - 1) * bin);
        // Trace start plus offset plus half the step's own width. With offset 0 and 33 points that
        // is 1.9 GHz + 0 + 4 MHz = 1.904 GHz, which need not equal the tuned centre in g.center.
        EXPECT_DOUBLE_EQ(g.segmentCenterF, CENTER - SPAN / 2 + offset * bin + g.segmentSpan / 2);
        offset += g.points;
    }
    // Together with the offset check in the loop, a total of 801 shows that the steps tile the
    // trace without gap or overlap.
    EXPECT_EQ(offset, POINTS);
    EXPECT_EQ(ss.SegmentsLength(), segments.Length());
    EXPECT_EQ(ss.ActualRBW(), p.rbw);
    EXPECT_EQ(ss.CenterFrequency(), CENTER);
    EXPECT_EQ(ss.TracePoints(), POINTS);
    EXPECT_EQ(ss.ActualFFTLength(), native.ActualFFTLength());
    EXPECT_EQ(ss.GetSpectrumSegments(), native.GetSpectrumSegmentsCount());
    EXPECT_TRUE(ss.IsInitialized());

    SteppedSpectrumMCpp enquiry;
    // Plans from the settings of an object that is already set up, and must arrive at the same
    // segments.
    const auto same = enquiry.InitializeEnquiryOnly(ss);
    ASSERT_EQ(same.Length(), segments.Length());
    EXPECT_EQ(same[1].offset, segments[1].offset);
}

TEST(SteppedSpectrumMCpp, AnInvalidSetUpIsReportedGivesNoSegmentsAndLeavesTheObjectAsItWas) {
    SteppedSpectrumMCpp ss;
    const auto good = Plan(ss);
    AssertionReports asserts;
    // Each row spoils one argument and keeps the others valid: negative centre, then zero span,
    // bandwidth, points, acquisition span and sample rate. A missing check therefore shows up as a
    // missing report.
    const struct {
        double center, span, rbw;
        int points;
        double acqSpan, fs;
    } cases[] = {{-1.0, SPAN, RBW, POINTS, 40e6, 56e6}, {CENTER, 0.0, RBW, POINTS, 40e6, 56e6},
                 {CENTER, SPAN, 0.0, POINTS, 40e6, 56e6}, {CENTER, SPAN, RBW, 0, 40e6, 56e6},
                 {CENTER, SPAN, RBW, POINTS, 0.0, 56e6},  {CENTER, SPAN, RBW, POINTS, 40e6, 0.0}};
    for (const auto& c : cases) {
        EXPECT_EQ(ss.Initialize(c.center, c.span, c.rbw, WindowType::Kaiser, c.points, c.acqSpan, c.fs).Length(), 0);
    }
    // One report for each of the six rows; a set-up that reported twice would fail here as well.
    EXPECT_EQ(asserts.reports.size(), 6u);
    EXPECT_EQ(ss.SegmentsLength(), good.Length());
    EXPECT_EQ(ss.CenterFrequency(), CENTER);
    EXPECT_EQ(ss.Span(), SPAN);
    // The native object still holds the good plan: a step still processes.
    FloatArray out;
    double rbw = 0.0;
    // The record length comes from the plan made before the failures, so the step can only process
    // if that plan is still in force.
    const IQArray iq = Record(good[0].samples, 1);
    EXPECT_TRUE(ss.ComputeSpectrumSegment(0, &iq, &out, rbw));
    EXPECT_GE(out.Count(), good[0].points);  // a step may carry one provisional point more
}

TEST(SteppedSpectrumMCpp, MinimumSpectrumCounts) {
    const struct {
        long long length;
        // The count is the length divided by 2000000, rounded up and never below 1: 4000000 gives
        // 2, one more gives 3, and zero or negative lengths give 1.
        int count;
    } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {2000000, 1}, {2000001, 2}, {4000000, 2}, {4000001, 3}};
    for (const auto& c : cases) EXPECT_EQ(SteppedSpectrumMCpp::MinimumNumberSpectrumsInLength(c.length), c.count) << c.length;
}

TEST(SteppedSpectrumMCpp, DecimatingAnOddTraceKeepsItsLastPointUnchanged) {
    SteppedSpectrumMCpp ss;
    Plan(ss, DetectorType::Max);
    const FloatArray seven = Floats({1.f, 5.f, 2.f, 2.f, 9.f, 3.f, -4.f});
    FloatArray out;
    ss.DecimateSpectrum(&seven, &out, 2);
    // With Max and a factor of 2 the pairs (1, 5), (2, 2) and (9, 3) give 5, 2 and 9. The seventh
    // value has no partner and passes through as -4, so the output length is rounded up.
    EXPECT_EQ(Values(out), (std::vector<float>{5.f, 2.f, 9.f, -4.f}));
    const FloatArray six = Floats({1.f, 5.f, 2.f, 2.f, 9.f, 3.f});
    ss.DecimateSpectrum(&six, &out, 3);
    // The groups (1, 5, 2) and (2, 9, 3) divide evenly, so no remainder is added. The same output
    // array is reused and must shrink from four values to two.
    EXPECT_EQ(Values(out), (std::vector<float>{5.f, 9.f}));
    EXPECT_THROW(ss.DecimateSpectrum(&six, &out, 0), System::ArgumentOutOfRangeException);
}

TEST(SteppedSpectrumMCpp, ASecondChunkIsCombinedWithTheFirstByTheDetector) {
    SteppedSpectrumMCpp ss;
    const auto segments = Plan(ss, DetectorType::Max);
    const int samples = segments[1].samples;
    const IQArray a = Record(samples, 11), b = Record(samples, 12);
    FloatArray first, second, combined;
    double rbw = 0.0;
    // The form without a chunk index treats each record on its own, which gives the two separate
    // spectra to compare with.
    ASSERT_TRUE(ss.ComputeSpectrumSegment(1, &a, &first, rbw));
    EXPECT_EQ(rbw, ss.ActualRBW());
    ASSERT_TRUE(ss.ComputeSpectrumSegment(1, &b, &second, rbw));
    // Chunk index 0 starts the result anew and index 1 merges into it, so both calls must use the
    // same output array and run in this order.
    ASSERT_TRUE(ss.ComputeSpectrumSegment(1, 0, &a, &combined, rbw));
    ASSERT_TRUE(ss.ComputeSpectrumSegment(1, 1, &b, &combined, rbw));
    ASSERT_EQ(combined.Count(), first.Count());
    bool differ = false;
    for (int i = 0; i < first.Count(); ++i) {
        // The object was planned with Max, so combining means keeping the larger value at each
        // point.
        EXPECT_EQ(combined[i], std::max(first[i], second[i])) << i;
        differ = differ || first[i] != second[i];
    }
    // If both records gave the same spectrum, a result that merely held one chunk would pass the
    // comparison above; the different noise seeds prevent that.
    EXPECT_TRUE(differ);
}

TEST(SteppedSpectrumMCpp, UnderVideoBandwidthEachDetectorKeepsItsOwnCachedSpectrum) {
    SteppedSpectrumMCpp ss;
    const auto segments = Plan(ss, DetectorType::Average, true);
    const IQArray iq = Record(segments[0].samples, 3);
    double rbw = 0.0;
    // Computes the spectrum and caches it in slot 0 under the detector named here, without giving
    // a trace yet.
    ASSERT_TRUE(ss.ComputeSpectrumSegmentNoDetector(0, 0, &iq, DetectorType::Average, rbw));
    EXPECT_TRUE(ss.CachedSpectrum(0).DetectorValid);
    EXPECT_EQ(ss.CachedSpectrum(0).Detector, DetectorType::Average);
    FloatArray avg, peak;
    ASSERT_TRUE(ss.ComputePartialSpectrumSegmentWithDetector(0, 0, 0, 0, &avg, DetectorType::Average));
    ASSERT_TRUE(ss.ComputePartialSpectrumSegmentWithDetector(0, 0, 1, 0, &peak, DetectorType::Max));
    // The second detector took the next free slot, computed with its own averaging.
    EXPECT_TRUE(ss.CachedSpectrum(1).DetectorValid);
    EXPECT_EQ(ss.CachedSpectrum(1).Detector, DetectorType::Max);
    // Two detectors asked for, two slots filled; the third must stay unused.
    EXPECT_FALSE(ss.CachedSpectrum(2).DetectorValid);
    ASSERT_EQ(avg.Count(), peak.Count());
    // A new record invalidates the whole cache.
    ASSERT_TRUE(ss.ComputeSpectrumSegmentNoDetector(0, 0, &iq, DetectorType::Max, rbw));
    EXPECT_TRUE(ss.CachedSpectrum(0).DetectorValid);
    EXPECT_EQ(ss.CachedSpectrum(0).Detector, DetectorType::Max);
    // Slot 1 held the Max result of the old record. Were it still valid, a later call could be
    // answered with outdated data.
    EXPECT_FALSE(ss.CachedSpectrum(1).DetectorValid);
    EXPECT_TRUE(ss.FinalizeSpectrumSegmentWithDetector(0, 0, &avg, DetectorType::Max));
}

// A CISPR detector that answers each acquisition with its input plus the
// acquisition index, so each trace's buffer shows what it was fed.
class AddingCispr : public DSPL::StepCisprDetector {
public:
    int Plan(DSPL::DetectorType, double, int) override { return 3; }
    void Apply(DSPL::VecReal32& out, const DSPL::VecReal32& in, int, int dataSetIndex, int, DSPL::DetectorType) override {
        out = in;
        // The same cached spectrum feeds each trace, so the added 0, 100, 200 or 300 for indices 0
        // to 3 is what sets the buffers apart.
        for (int i = 0; i < out.GetSize(); ++i) out[i] += static_cast<float>(100 * dataSetIndex);
    }
};

std::unique_ptr<DSPL::StepCisprDetector> MakeAdding(double) { return std::make_unique<AddingCispr>(); }

class WithCisprDetector : public ::testing::Test {
protected:
    void SetUp() override {
        // Saves the factory found at the start, so TearDown restores exactly that one. The swap
        // must come before Initialize, which has the detector made.
        saved = DSPL::StepCisprDetector::GetFactory();
        DSPL::StepCisprDetector::SetFactory(&MakeAdding);
    }
    void TearDown() override { DSPL::StepCisprDetector::SetFactory(saved); }
    DSPL::StepCisprDetector::Factory saved = nullptr;
};

TEST_F(WithCisprDetector, EachOfTheFourTracesKeepsItsOwnCisprBufferAndAFifthIsRefused) {
    SteppedSpectrumMCpp ss;
    const auto segments = ss.Initialize(200e6, 100e6, 120e3, WindowType::CISPR, 501, Steps::ACQ_SPAN, Steps::FS,
                                        DetectorType::CISPRQPk, 0, 0, false, 0.0, false);
    ASSERT_GT(segments.Length(), 0);
    const IQArray iq = Record(segments[0].samples, 5);
    double rbw = 0.0;
    // The record is transformed once; the four traces below all draw on this cached spectrum.
    ASSERT_TRUE(ss.ComputeSpectrumSegmentNoDetector(0, 0, &iq, DetectorType::CISPRQPk, rbw));
    FloatArray unused;
    for (int trace = 0; trace < 4; ++trace)
        ASSERT_TRUE(ss.ComputePartialSpectrumSegmentWithDetector(0, 0, trace, trace, &unused, DetectorType::CISPRQPk));
    // Read back in a second loop, after all four traces were fed. With a single shared buffer the
    // last trace would have overwritten the others and the readings would be equal.
    FloatArray readings[4];
    for (int trace = 0; trace < 4; ++trace)
        ASSERT_TRUE(ss.FinalizeSpectrumSegmentWithDetector(0, trace, &readings[trace], DetectorType::CISPRQPk));
    // Fed with acquisition index = trace index: each reading is 100 above the previous.
    ASSERT_GT(readings[0].Count(), 0);
    for (int trace = 1; trace < 4; ++trace) {
        ASSERT_EQ(readings[trace].Count(), readings[0].Count());
        EXPECT_GT(readings[trace][0], readings[trace - 1][0]);
    }
    // Traces are numbered 0 to 3, so 4 and -1 lie just outside on either side. Finalizing has to
    // check the index too, since it reads the same buffers.
    EXPECT_THROW(ss.ComputePartialSpectrumSegmentWithDetector(0, 0, 4, 0, &unused, DetectorType::CISPRQPk),
                 System::ArgumentOutOfRangeException);
    EXPECT_THROW(ss.ComputePartialSpectrumSegmentWithDetector(0, 0, -1, 0, &unused, DetectorType::CISPRQPk),
                 System::ArgumentOutOfRangeException);
    EXPECT_THROW(ss.FinalizeSpectrumSegmentWithDetector(0, 4, &unused, DetectorType::CISPRAvg),
                 System::ArgumentOutOfRangeException);
}

TEST(SteppedSpectrumMCpp, TheSsdumpArgumentSwitchesTheSetUpDumpOn) {
    DSPL::SimTest::EngineeringFolder folder;
    // The override has to cover both construction and set-up of the object in the inner scope, and
    // is lifted before the second object is made.
    vyx::os::setCommandLineOverride(std::vector<std::string>{"host", "/ssdump"});
    {
        SteppedSpectrumMCpp ss;
        Plan(ss);
    }
    vyx::os::setCommandLineOverride(std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(folder.Dir() / "SSInitInfo.txt"));
    // Removed so that the file of the first object cannot be taken for one written by the second.
    std::filesystem::remove(folder.Dir() / "SSInitInfo.txt");
    SteppedSpectrumMCpp quiet;
    Plan(quiet);
    EXPECT_FALSE(std::filesystem::exists(folder.Dir() / "SSInitInfo.txt"));
}

TEST(SteppedSpectrumMCpp, InstancesAreNumberedAndADisposedOneAnswersNeutrally) {
    SteppedSpectrumMCpp a;
    SteppedSpectrumMCpp b;
    // Holds because the two objects are constructed directly one after the other; another instance
    // made in between would shift the number.
    EXPECT_EQ(b.InstanceNumber(), a.InstanceNumber() + 1);
    const auto segments = Plan(a);
    a.Dispose();
    // Disposing twice must be harmless.
    a.Dispose();
    FloatArray out;
    double rbw = 0.0;
    // The segments were returned before disposal and are still used here for the record length, so
    // the refusal below is not caused by a wrong sample count.
    const IQArray iq = Record(segments[0].samples, 9);
    EXPECT_FALSE(a.ComputeSpectrumSegment(0, &iq, &out, rbw));
    EXPECT_EQ(a.Initialize(CENTER, SPAN, RBW, WindowType::Kaiser, POINTS, 40e6, 56e6).Length(), 0);
    EXPECT_EQ(a.GetSpectrumSegments(), 0);
    EXPECT_EQ(a.EquivalentNoiseBandwidth(), 0.0);
    // The refused computation must leave the output empty, not partly filled.
    EXPECT_EQ(out.Count(), 0);
}

}  // namespace
}  // namespace Quvenne::RF::Talsen::MeasCore
