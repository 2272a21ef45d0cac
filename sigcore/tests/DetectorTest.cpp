// Trace detection: the table of detectors on one fixture, the factor-1 and
// short-input rules, the geometric mean, the detectors computed elsewhere,
// in-place use and a refused factor; RMS and AverageDB against double
// oracles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "sigcore/dsp/Detector.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/tests/VecTestSupport.h"

namespace DSPL {
using VecTest::Elements;
using VecTest::ErrorCode;
using VecTest::Make;

namespace {

// Returns a fresh vector, so whatever an output held before can't influence these results; the
// tests about overwriting or aliasing an output call DetectAndDecimate directly.
VecReal32 Detect(const VecReal32& in, int factor, DetectorType type) {
    VecReal32 out;
    Detector::DetectAndDecimate(out, in, factor, type);
    return out;
}

// 1 .. 7 by 3: two groups, the 7 dropped.
TEST(Detector, TableOfDetectorsOnOneSpectrum) {
    const VecReal32 in = Make<VecReal32>({1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 7.f});
    struct Case {
        DetectorType type;
        std::vector<double> expected;
    };
    // The groups are {1, 2, 3} and {4, 5, 6}. Sample takes a group's first point, and MaxMin
    // writes two values per group, maximum first, so its output is twice as long. RMS is sqrt((1 +
    // 4 + 9) / 3) = sqrt(14 / 3) for the first group; AverageDB is the cube root of 1 * 2 * 3 = 6.
    const Case cases[] = {
        {Average, {2, 5}},
        {CISPRAvg, {2, 5}},
        {Max, {3, 6}},
        {CISPRPk, {3, 6}},
        {Min, {1, 4}},
        {MaxMin, {3, 1, 6, 4}},
        {Sample, {1, 4}},
        {RMS, {std::sqrt(14.0 / 3), std::sqrt(77.0 / 3)}},
        {AverageDB, {std::cbrt(6.0), std::cbrt(120.0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << static_cast<int>(c.type));
        const VecReal32 out = Detect(in, 3, c.type);
        // Must stop the case on a mismatch, because the loop below indexes expected by the
        // output's size.
        ASSERT_EQ(out.GetSize(), static_cast<int>(c.expected.size()));
        for (int i = 0; i < out.GetSize(); ++i)
            EXPECT_NEAR(out[i], c.expected[static_cast<std::size_t>(i)], 4e-7 * c.expected[static_cast<std::size_t>(i)]);
    }
}

TEST(Detector, GroupExtremesAreThePrimitivesBitForBit) {
    // Ties of signed zeros and NaNs first, inside and last in a group: Max,
    // Min and MaxMin keep the value TargetLib's extremes keep.
    const float nan = std::nanf("");
    std::vector<float> v;
    std::mt19937 gen(4);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int i = 0; i < 18 * 24; ++i) v.push_back(u(gen));
    const int factor = 18;
    // NaN sits first in group 0, sixth in group 1 and last in group 2. Group 3 meets -0 before +0,
    // group 4 meets +0 before -0.
    const std::pair<int, float> special[] = {{0, nan},           {18 + 5, nan},    {2 * 18 + 17, nan},
                                             {3 * 18, -0.0f},    {3 * 18 + 1, 0.0f}, {4 * 18, 0.0f},
                                             {4 * 18 + 7, -0.0f}};
    // Moves groups 3 and 4 to -1 or below, so that the zeros written next are their maxima and tie
    // with each other. It has to run before the special values go in, or it would overwrite them.
    for (int g = 3; g <= 4; ++g)
        for (int t = 0; t < factor; ++t) v[static_cast<std::size_t>(g * factor + t)] = -std::fabs(v[g * factor + t]) - 1.0f;
    for (const auto& [at, value] : special) v[static_cast<std::size_t>(at)] = value;
    VecReal32 in(static_cast<int>(v.size()));
    for (int i = 0; i < in.GetSize(); ++i) in[i] = v[static_cast<std::size_t>(i)];
    const VecReal32 max = Detect(in, factor, Max), min = Detect(in, factor, Min), maxMin = Detect(in, factor, MaxMin);
    for (int g = 0; g < 24; ++g) {
        float want = 0.0f, wantMin = 0.0f;
        TargetLib::Max_32f(in.GetPtr(g * factor), factor, &want);
        TargetLib::Min_32f(in.GetPtr(g * factor), factor, &wantMin);
        // Compares bytes because == would reject two equal NaNs and accept -0 for +0.
        const auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
        EXPECT_TRUE(same(max[g], want)) << g;
        EXPECT_TRUE(same(min[g], wantMin)) << g;
        EXPECT_TRUE(same(maxMin[2 * g], want)) << g;
        EXPECT_TRUE(same(maxMin[2 * g + 1], wantMin)) << g;
    }
    // These pin the outcome itself, not just agreement with TargetLib: a leading NaN survives as
    // the maximum, and of two tied zeros the earlier one is kept, -0 in group 3 and +0 in group 4.
    EXPECT_TRUE(std::isnan(max[0]));
    EXPECT_TRUE(std::signbit(max[3]));
    EXPECT_FALSE(std::signbit(max[4]));
}

TEST(Detector, FactorOneCopiesAndMaxMinDoublesEveryPoint) {
    const VecReal32 in = Make<VecReal32>({1.f, 2.f});
    EXPECT_EQ(Elements(Detect(in, 1, MaxMin)), (std::vector<float>{1, 1, 2, 2}));
    // The comparison is exact, so a group of one point must come back unrounded. CISPRQPk and
    // CISPR_DBAve are copied here too, although at factor 3 the same detectors yield zeros.
    for (DetectorType t : {Average, Max, Min, RMS, Sample, CISPRQPk, AverageDB, CISPR_DBAve}) {
        EXPECT_EQ(Elements(Detect(in, 1, t)), Elements(in)) << static_cast<int>(t);
    }
}

TEST(Detector, InputShorterThanTheFactorGivesNothing) {
    const VecReal32 in = Make<VecReal32>({1.f, 2.f, 3.f});
    for (DetectorType t : {Average, Max, Min, MaxMin, RMS, Sample, CISPRQPk, CISPRAvg, CISPRPk, AverageDB, CISPR_DBAve}) {
        // Starts non-empty so that a size of 0 proves the call cleared the old contents.
        VecReal32 out = Make<VecReal32>({9.f, 9.f});
        Detector::DetectAndDecimate(out, in, 4, t);
        EXPECT_EQ(out.GetSize(), 0) << static_cast<int>(t);
    }
    VecReal32 out;
    Detector::DetectAndDecimate(out, VecReal32(), 1, Max);
    EXPECT_EQ(out.GetSize(), 0);
}

TEST(Detector, AverageDBIsTheGeometricMean) {
    // sqrt(1 * 100) = 10, whereas an arithmetic mean would give 50.5.
    EXPECT_NEAR(Detect(Make<VecReal32>({1.f, 100.f}), 2, AverageDB)[0], 10.0f, 1e-5f);
    // A zero point counts as the single-precision 1e-40, not as -infinity.
    const float g = Detect(Make<VecReal32>({0.f, 1.f}), 2, AverageDB)[0];
    // The expected value is about 1e-20, so the tolerance is tight enough to fail a result of
    // exactly 0, which a zero point without the floor would produce.
    EXPECT_NEAR(g, std::sqrt(9.99994610111476e-41), 1e-25);
}

// Random powers over many groups: RMS and AverageDB against double sums.
TEST(Detector, RmsAndAverageDBAgainstDoubleOracles) {
    std::mt19937 gen(3);
    std::uniform_real_distribution<float> u(1e-6f, 10.0f);
    const int factor = 37;
    const int groups = 50;
    // The 5 extra samples form an incomplete group that must not add a 51st output.
    VecReal32 in(factor * groups + 5);
    for (int i = 0; i < in.GetSize(); ++i) in[i] = u(gen);
    const VecReal32 rms = Detect(in, factor, RMS);
    const VecReal32 geo = Detect(in, factor, AverageDB);
    ASSERT_EQ(rms.GetSize(), groups);
    ASSERT_EQ(geo.GetSize(), groups);
    for (int b = 0; b < groups; ++b) {
        double sq = 0, logs = 0;
        for (int i = 0; i < factor; ++i) {
            const double x = in[b * factor + i];
            sq += x * x;
            // Mirrors the detector's floor for zero points; with inputs from 1e-6 up it is too
            // small to change the sum.
            logs += std::log(x + 9.99994610111476e-41);
        }
        const double expectedRms = std::sqrt(sq / factor);
        const double expectedGeo = std::exp(logs / factor);
        EXPECT_NEAR(rms[b], expectedRms, 1e-6 * expectedRms) << b;
        // Looser than the RMS bound because exp turns an absolute error in the mean logarithm into
        // a relative error of the result.
        EXPECT_NEAR(geo[b], expectedGeo, 1e-5 * expectedGeo) << b;
    }
}

// The detections of the measurement library: sized like the others, zeros
// rather than what the vector held.
TEST(Detector, DetectionsComputedElsewhereGiveZeros) {
    const VecReal32 in = Make<VecReal32>({1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 7.f});
    // 6 and 11 are CISPRQPk and CISPR_DBAve, as the last test pins; the values are cast from
    // integers so that -1 can be passed as well.
    for (int t : {6, 10, 11, 12, -1}) {
        VecReal32 out = Make<VecReal32>({9.f, 9.f, 9.f});
        Detector::DetectAndDecimate(out, in, 3, static_cast<DetectorType>(t));
        EXPECT_EQ(Elements(out), (std::vector<float>{0, 0})) << t;
    }
}

// The output may be the input, also when its window does not start at its
// buffer (the resize moves the window).
TEST(Detector, OutputMayBeTheInput) {
    VecReal32 v = Make<VecReal32>({100.f, 1.f, 2.f, 3.f, 4.f, 5.f, 6.f});
    // Leaves 1 .. 6 with the window one element into the buffer. Reading from the buffer start
    // instead would group {100, 1, 2} and {3, 4, 5} and give 100, 1, 5, 3.
    ASSERT_TRUE(v.Trim(1, -1));
    Detector::DetectAndDecimate(v, v, 3, MaxMin);
    EXPECT_EQ(Elements(v), (std::vector<float>{3, 1, 6, 4}));
    VecReal32 w = Make<VecReal32>({1.f, 2.f, 3.f, 4.f});
    Detector::DetectAndDecimate(w, w, 2, Average);
    EXPECT_EQ(Elements(w), (std::vector<float>{1.5f, 3.5f}));
}

// A factor below 1 describes no grouping (and would divide by zero).
TEST(Detector, FactorBelowOneIsRefused) {
    const VecReal32 in = Make<VecReal32>({1.f, 2.f});
    VecReal32 out;
    EXPECT_EQ(ErrorCode([&] { Detector::DetectAndDecimate(out, in, 0, Max); }), DSPL_ERR_INVALID_PARAMETER);
    EXPECT_EQ(ErrorCode([&] { Detector::DetectAndDecimate(out, in, -2, Average); }), DSPL_ERR_INVALID_PARAMETER);
}

// Inserting or reordering an enumerator would shift the numbers that integer casts rely on, such
// as the 6 and 11 used above; the size check fixes the width of a stored value.
TEST(DetectorType, ValuesAreTheSharedOnes) {
    EXPECT_EQ(static_cast<int>(Average), 0);
    EXPECT_EQ(static_cast<int>(MaxMin), 3);
    EXPECT_EQ(static_cast<int>(Sample), 5);
    EXPECT_EQ(static_cast<int>(CISPRQPk), 6);
    EXPECT_EQ(static_cast<int>(AverageDB), 9);
    EXPECT_EQ(static_cast<int>(CISPR_DBAve), 11);
    EXPECT_EQ(sizeof(DetectorType), 4u);
}

}  // namespace
}  // namespace DSPL
