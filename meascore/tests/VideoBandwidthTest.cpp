// Averaging factors of the video bandwidth fits against the values the fits
// were published with.
#include <gtest/gtest.h>

#include "meascore/VideoBandwidth.h"

namespace DSPL {

namespace {

struct FactorCase {
    double ratio;   // VBW / RBW
    double power;   // averages of powers
    double log;     // averages of logarithms
    double tol;     // 0: a whole number, compared exactly
};

// Through every branch: v from both ratio fits and the square root, the
// factor from both fits of each form and the square law.
constexpr FactorCase CASES[] = {
    {1.0, 1.0537, 1.0961, 5e-5},   {0.3, 1.2700, 2.2575, 5e-5}, {0.1, 3.7415, 5.6059, 5e-5},
    {0.03, 12, 20, 0},             {0.01, 50, 82, 0},           {0.001, 288, 473, 0},
    {0.0001, 2188, 3587, 0},
    // Above the fitted range: v above 5.2 gives one transform, and far above
    // the fits fall to no averaging at all.
    {1.5, 1.0, 1.0, 0},            {2.0, 1.0, 1.0, 0},          {3.0, 0, 0, 0},
};

TEST(VideoBandwidthTest, FactorTable) {
    const VideoBandwidth vbw;
    for (const FactorCase& c : CASES) {
        SCOPED_TRACE(c.ratio);
        if (c.tol == 0) {
            EXPECT_EQ(vbw.GetAveragingFactor(c.ratio), c.power);
            EXPECT_EQ(vbw.GetLogAveragingFactor(c.ratio), c.log);
        } else {
            EXPECT_NEAR(vbw.GetAveragingFactor(c.ratio), c.power, c.tol);
            EXPECT_NEAR(vbw.GetLogAveragingFactor(c.ratio), c.log, c.tol);
        }
    }
}

TEST(VideoBandwidthTest, LogFormNeedsMoreAveragesOverTheFittedRange) {
    const VideoBandwidth vbw;
    for (double x = 0.00005; x < 1.0; x *= 1.3) {
        SCOPED_TRACE(x);
        EXPECT_GE(vbw.GetLogAveragingFactor(x), vbw.GetAveragingFactor(x));
        EXPECT_GE(vbw.GetAveragingFactor(x), 1.0);
    }
}

}  // namespace
}  // namespace DSPL
