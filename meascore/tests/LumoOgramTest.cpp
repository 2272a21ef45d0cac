// Merging of Lumo spectrogram traces: one trace scaled whatever the method,
// several merged point by point by each method against double-precision
// oracles, the mirrored extremes of a negative scale, and the cases that
// leave zeros.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "meascore/managed/CombineSignalPower.h"
#include "meascore/managed/LumoOgram.h"
#include "sigcore/managed/RuntimeExceptions.h"

using DSPL::CombineSignalPower;
using DSPL::FreqLumoOgramCombineMethod;
using DSPL::LumoOgram;

namespace {

// Builds the managed array that LumoOgram::Combine takes by pointer, so the caller must keep the
// result in a local for the length of the call.
System::Array<short> Shorts(const std::vector<short>& v) {
    System::Array<short> a(static_cast<int>(v.size()));
    for (int i = 0; i < a.Length(); ++i) a[i] = v[static_cast<std::size_t>(i)];
    return a;
}

// The method loops below run over this list, so an enumerator left out of it is not exercised by
// them.
constexpr FreqLumoOgramCombineMethod kMethods[] = {FreqLumoOgramCombineMethod::Average,
                                                   FreqLumoOgramCombineMethod::AverageDB,
                                                   FreqLumoOgramCombineMethod::Max, FreqLumoOgramCombineMethod::Min};

}  // namespace

TEST(LumoOgram, ExactlyOneTraceIsScaledWhateverTheMethod) {
    // Four values at four points a trace make exactly one trace, so each method has to give the
    // plain product, such as -300 x 0.01 = -3 dB at point 0.
    const auto traces = Shorts({-300, 0, 125, 32767});
    for (FreqLumoOgramCombineMethod m : kMethods) {
        const auto out = LumoOgram::Combine(&traces, m, 0.01f, 4);
        ASSERT_EQ(out.Length(), 4);
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(out[i], traces[i] * 0.01f);
    }
}

TEST(LumoOgram, SeveralTracesAreMergedPointByPointByTheMethod) {
    // Three traces of 4 points, then 2 values too few for a fourth trace.
    const std::vector<short> v = {-1000, -500, 0, 200, -2000, -400, 100, 250, -1500, -600, 50, 300, 9, 9};
    const auto traces = Shorts(v);
    const float scale = 0.05f;  // dB per unit
    for (FreqLumoOgramCombineMethod m : kMethods) {
        SCOPED_TRACE(static_cast<int>(m));
        const auto out = LumoOgram::Combine(&traces, m, scale, 4);
        ASSERT_EQ(out.Length(), 4);
        for (int i = 0; i < 4; ++i) {
            // Traces lie end to end, so the same point of the next trace is 4 values on. Point 0
            // reads -1000, -2000 and -1500, or -50, -100 and -75 dB: Max gives -50, Min -100,
            // AverageDB -75, and Average about -54.76, because it takes the mean of the linear
            // powers, where the strongest trace dominates.
            const double a = v[i] * scale, b = v[i + 4] * scale, c = v[i + 8] * scale;
            double expected = 0.0;
            switch (m) {
                case FreqLumoOgramCombineMethod::Average:
                    expected = 10.0 * std::log10((std::pow(10.0, a / 10) + std::pow(10.0, b / 10) +
                                                  std::pow(10.0, c / 10)) / 3.0);
                    break;
                case FreqLumoOgramCombineMethod::AverageDB: expected = (a + b + c) / 3.0; break;
                case FreqLumoOgramCombineMethod::Max: expected = std::max({a, b, c}); break;
                case FreqLumoOgramCombineMethod::Min: expected = std::min({a, b, c}); break;
            }
            // The results are floats and the oracle works in double, hence a tolerance instead of
            // equality.
            EXPECT_NEAR(out[i], expected, 1e-4) << i;
        }
    }
}

TEST(LumoOgram, ANegativeScaleMirrorsTheExtremes) {
    const short levels[] = {-10, 4, 7};
    // Scaling by -2 turns -10, 4, 7 into 20, -8, -14. The maximum therefore comes from the
    // smallest raw level, and picking the largest raw level before scaling would give -14 instead.
    EXPECT_FLOAT_EQ(CombineSignalPower::CombineMax(levels, 3, -2.0f), 20.0f);  // the smallest, scaled
    EXPECT_FLOAT_EQ(CombineSignalPower::CombineMin(levels, 3, -2.0f), -14.0f);
    EXPECT_FLOAT_EQ(CombineSignalPower::CombineMax(levels, 3, 2.0f), 14.0f);
    EXPECT_FLOAT_EQ(CombineSignalPower::CombineMin(levels, 3, 2.0f), -20.0f);
    // Null levels or a count of zero give 0 here, whereas a null array passed to
    // LumoOgram::Combine throws.
    EXPECT_EQ(CombineSignalPower::CombineAverage(nullptr, 3, 1.0f), 0.0f);
    EXPECT_EQ(CombineSignalPower::CombineMax(levels, 0, 1.0f), 0.0f);
}

TEST(LumoOgram, AnUnknownMethodOrTooFewValuesLeaveZeros) {
    const auto traces = Shorts({1, 2, 3, 4, 5, 6});
    // Six values at three points are two whole traces, so these zeros come from the method value
    // alone.
    const auto unknown = LumoOgram::Combine(&traces, static_cast<FreqLumoOgramCombineMethod>(7), 1.0f, 3);
    // Six values do not fill one trace of seven points, yet the result still has seven entries.
    const auto tooFew = LumoOgram::Combine(&traces, FreqLumoOgramCombineMethod::Max, 1.0f, 7);
    ASSERT_EQ(unknown.Length(), 3);
    ASSERT_EQ(tooFew.Length(), 7);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(unknown[i], 0.0f);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(tooFew[i], 0.0f);
    // Zero points a trace give an empty result, not an exception.
    EXPECT_EQ(LumoOgram::Combine(&traces, FreqLumoOgramCombineMethod::Max, 1.0f, 0).Length(), 0);
    EXPECT_THROW(LumoOgram::Combine(nullptr, FreqLumoOgramCombineMethod::Max, 1.0f, 3), System::ArgumentNullException);
}
