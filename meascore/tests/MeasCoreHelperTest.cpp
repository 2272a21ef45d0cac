// Spectrum combining of the binding layer: element-wise maximum and minimum,
// the running mean in watts of traces in dBm against a double-precision
// oracle, detectors that leave the trace alone, and refused arguments.
#include <gtest/gtest.h>

#include <cmath>

#include "meascore/managed/MeasCoreHelper.h"
#include "meascore/tests/ManagedTestSupport.h"

namespace Quvenne::RF::Talsen::MeasCore {
using MeasCoreManagedTest::FloatArray;
using MeasCoreManagedTest::Floats;
using MeasCoreManagedTest::Values;

// The accumulator is both input and output, so each call folds one more trace into whatever the
// previous call left there.
TEST(MeasCoreHelper, MaxAndMinKeepTheElementWiseExtremes) {
    FloatArray acc = Floats({-10.f, -20.f, 5.f});
    const FloatArray in = Floats({-15.f, -5.f, 5.f});
    MeasCoreHelper::CombineSpectrums(2, &in, &acc, DetectorType::Max);
    EXPECT_EQ(Values(acc), (std::vector<float>{-10.f, -5.f, 5.f}));
    // Min starts from the Max result {-10, -5, 5}, so only the first point moves, down to -15; the
    // equal third point stays at 5.
    MeasCoreHelper::CombineSpectrums(3, &in, &acc, DetectorType::Min);
    EXPECT_EQ(Values(acc), (std::vector<float>{-15.f, -5.f, 5.f}));
}

TEST(MeasCoreHelper, AverageIsTheRunningMeanOfThePowers) {
    const std::vector<float> levels[] = {{-10.f, 0.f, -60.f}, {-20.f, 3.f, -30.f}, {-13.f, -7.f, -45.f}};
    FloatArray acc = Floats(levels[0]);
    // num counts the traces including the incoming one. It starts at 2 because acc already holds
    // the first trace, and the calls must run in order for the weights to come out as thirds.
    for (int num = 2; num <= 3; ++num) {
        const FloatArray in = Floats(levels[num - 1]);
        MeasCoreHelper::CombineSpectrums(num, &in, &acc, DetectorType::Average);
    }
    // Point 0 averages 1e-4, 1e-5 and about 5.01e-5 W, giving about -12.73 dBm; averaging the dBm
    // values themselves would give -14.33.
    for (int i = 0; i < 3; ++i) {
        double watts = 0.0;
        for (const auto& l : levels) watts += std::pow(10.0, (l[static_cast<std::size_t>(i)] - 30.0) / 10.0) / 3.0;
        EXPECT_NEAR(acc[i], 10.0 * std::log10(watts) + 30.0, 1e-4) << i;
    }
}

TEST(MeasCoreHelper, OtherDetectorsLeaveTheTraceAsItIs) {
    for (DetectorType d : {DetectorType::RMS, DetectorType::Sample, DetectorType::CISPRQPk, DetectorType::AverageDB,
                           DetectorType::MaxMin}) {
        FloatArray acc = Floats({1.f, 2.f});
        // One point lies above the trace and one below, so a maximum, a minimum or a mean would
        // each show up as a change.
        const FloatArray in = Floats({7.f, -7.f});
        MeasCoreHelper::CombineSpectrums(2, &in, &acc, d);
        EXPECT_EQ(Values(acc), (std::vector<float>{1.f, 2.f}));
    }
}

TEST(MeasCoreHelper, NullArraysDifferentLengthsAndCountsBelowOneAreRefusedBeforeAnyChange) {
    FloatArray acc = Floats({1.f, 2.f});
    const FloatArray shorter = Floats({5.f});
    const FloatArray same = Floats({5.f, 5.f});
    EXPECT_THROW(MeasCoreHelper::CombineSpectrums(2, nullptr, &acc, DetectorType::Max), System::ArgumentNullException);
    EXPECT_THROW(MeasCoreHelper::CombineSpectrums(2, &same, nullptr, DetectorType::Max), System::ArgumentNullException);
    EXPECT_THROW(MeasCoreHelper::CombineSpectrums(2, &shorter, &acc, DetectorType::Max),
                 System::ArgumentOutOfRangeException);
    // Both arrays are valid and equally long here, so only the count of 0 can cause the refusal.
    EXPECT_THROW(MeasCoreHelper::CombineSpectrums(0, &same, &acc, DetectorType::Average),
                 System::ArgumentOutOfRangeException);
    // All the refused calls that got an accumulator shared this one, so a single check covers
    // them.
    EXPECT_EQ(Values(acc), (std::vector<float>{1.f, 2.f}));
}

}  // namespace Quvenne::RF::Talsen::MeasCore
