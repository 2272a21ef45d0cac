/*
 * Checks a time value of signed seconds and unsigned nanoseconds: how it is normalised, added,
 * subtracted, compared, divided and copied. Results are read back through Get as exact field
 * pairs, so a value with the right total but 1000000000 or more nanoseconds would fail. Edge cases
 * cover a difference below zero and seconds that pass the 64-bit limit.
 */
#include "hostutil/VYXTime.h"

#include <gtest/gtest.h>

#include <cstdint>

using VYX_API::VYXTime;

namespace
{
struct SN
{
    int64_t s;
    uint64_t ns;
};

void ExpectTime(const VYXTime& t, int64_t s, uint64_t ns)
{
    int64_t gs = 0;
    uint64_t gns = 0;
    t.Get(gs, gns);
    EXPECT_EQ(gs, s);
    EXPECT_EQ(gns, ns);
}
}

TEST(VYXTime, DefaultIsZero) { ExpectTime(VYXTime(), 0, 0); }

TEST(VYXTime, ConstructionAndSetNormalise)
{
    // Whole seconds in the nanoseconds move to the seconds field, also for negative seconds: -5 s
    // and 3000000001 ns become -2 s and 1 ns. UINT64_MAX ns splits into 18446744073 s and
    // 709551615 ns.
    const struct
    {
        SN in;
        SN out;
    } cases[] = {
        {{1, 2500000000ULL}, {3, 500000000ULL}},
        {{0, 999999999ULL}, {0, 999999999ULL}},
        {{0, 1000000000ULL}, {1, 0}},
        {{-5, 3000000001ULL}, {-2, 1}},
        {{7, 0}, {7, 0}},
        {{0, UINT64_MAX}, {18446744073LL, 709551615ULL}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.in.s << " s " << c.in.ns << " ns");
        ExpectTime(VYXTime(c.in.s, c.in.ns), c.out.s, c.out.ns);
        // Starting from non-zero fields shows that Set replaces both and adds to neither.
        VYXTime t(99, 99);
        t.Set(c.in.s, c.in.ns);
        ExpectTime(t, c.out.s, c.out.ns);
    }
}

TEST(VYXTime, SumCarriesAndDifferenceBorrows)
{
    const VYXTime a(1, 900000000ULL);
    const VYXTime b(0, 200000000ULL);
    ExpectTime(a + b, 2, 100000000ULL);
    const VYXTime c(2, 100000000ULL);
    // 100000000 ns is less than 200000000 ns, so one second is borrowed: 1100000000 - 200000000 =
    // 900000000 ns, and 2 - 1 - 0 = 1 s.
    ExpectTime(c - b, 1, 900000000ULL);
    ExpectTime(VYXTime(5, 999999999ULL) + VYXTime(0, 999999999ULL), 6, 999999998ULL);
    ExpectTime(VYXTime(5, 0) - VYXTime(4, 999999999ULL), 0, 1);
    ExpectTime(VYXTime(5, 7) - VYXTime(5, 7), 0, 0);

    VYXTime acc(10, 500000000ULL);
    acc += VYXTime(0, 600000000ULL);
    ExpectTime(acc, 11, 100000000ULL);
    acc -= VYXTime(1, 200000000ULL);
    ExpectTime(acc, 9, 900000000ULL);
}

TEST(VYXTime, NegativeDifferenceIsRefusedAsZero)
{
    // A later right operand breaks the contract; the result is 0 s, 0 ns
    // instead of a wrapped value.
    ExpectTime(VYXTime(1, 0) - VYXTime(1, 1), 0, 0);
    ExpectTime(VYXTime(1, 0) - VYXTime(2, 0), 0, 0);
}

TEST(VYXTime, SecondsWrapWithoutUndefinedBehaviour)
{
    // The sum of the seconds wraps like a 64-bit register (checked by UBSan).
    ExpectTime(VYXTime(INT64_MAX, 500000000ULL) + VYXTime(0, 600000000ULL), INT64_MIN, 100000000ULL);
}

TEST(VYXTime, ComparisonOrdersBySecondsThenNanoseconds)
{
    const VYXTime lo(0, 999999999ULL);
    const VYXTime hi(1, 0);
    EXPECT_TRUE(lo < hi);
    EXPECT_TRUE(lo <= hi);
    EXPECT_FALSE(lo > hi);
    EXPECT_FALSE(lo >= hi);
    EXPECT_TRUE(hi > lo);
    EXPECT_TRUE(lo != hi);
    EXPECT_FALSE(lo == hi);

    const VYXTime a(4, 10);
    const VYXTime b(4, 11);
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b > a);
    EXPECT_TRUE(a <= VYXTime(4, 10));
    EXPECT_TRUE(a >= VYXTime(4, 10));
    // Equality holds on normalised values: 3 s and 1000000010 ns is stored as 4 s and 10 ns.
    EXPECT_TRUE(a == VYXTime(3, 1000000010ULL));
    // Seconds carry the sign and nanoseconds count upwards from them, so this is 5 ns after -1 s
    // and still before zero.
    EXPECT_TRUE(VYXTime(-1, 5) < VYXTime(0, 0));
}

TEST(VYXTime, RatioOfNanosecondCounts)
{
    EXPECT_DOUBLE_EQ(VYXTime(3, 0) / VYXTime(1, 500000000ULL), 2.0);
    EXPECT_DOUBLE_EQ(VYXTime(0, 250000000ULL) / VYXTime(1, 0), 0.25);
}

TEST(VYXTime, CopiesAndMovesKeepBothFields)
{
    const VYXTime a(12, 345);
    VYXTime b(a);
    ExpectTime(b, 12, 345);
    VYXTime c;
    c = a;
    ExpectTime(c, 12, 345);
    VYXTime d(std::move(b));
    ExpectTime(d, 12, 345);
    VYXTime e;
    e = std::move(c);
    ExpectTime(e, 12, 345);
}
