// The duration accumulator.
#include <gtest/gtest.h>

#include "meascore/ProcessingTime.h"

namespace DSPL {

TEST(ProcessingTimeTest, AccumulatesAndAverages) {
    ProcessingTime t;
    EXPECT_EQ(t.Message(), nullptr);
    EXPECT_EQ(t.AverageTime(), 0.0);
    EXPECT_EQ(t.Count(), 0);

    static const char LABEL[] = "step transform";
    t.Message(LABEL);
    t.Set(5.0);
    t.Add(3.0);
    EXPECT_EQ(t.TotalTime(), 8.0);
    EXPECT_EQ(t.PreviousTime(), 3.0);
    EXPECT_EQ(t.Count(), 2);
    EXPECT_EQ(t.AverageTime(), 4.0);

    // Set restarts the accumulation with one duration.
    t.Set(2.5);
    EXPECT_EQ(t.TotalTime(), 2.5);
    EXPECT_EQ(t.Count(), 1);

    t.Clear();
    EXPECT_EQ(t.TotalTime(), 0.0);
    EXPECT_EQ(t.PreviousTime(), 0.0);
    EXPECT_EQ(t.Count(), 0);
    EXPECT_EQ(t.AverageTime(), 0.0);
    EXPECT_EQ(t.Message(), LABEL);  // kept by pointer, not copied
}

}  // namespace DSPL
