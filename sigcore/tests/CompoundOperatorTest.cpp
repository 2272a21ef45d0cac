// Compound operators of the float and complex vectors and the variance.
#include <gtest/gtest.h>

#include <limits>

#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"
#include "sigcore/tests/VecTestSupport.h"

namespace DSPL {
using VecTest::ErrorCode;
using VecTest::Make;

namespace {

TEST(CompoundOperators, OperandReadOverTheTargetSize) {
    VecReal32 a = Make<VecReal32>({1.0f, 2.0f, 3.0f});
    // The target's size bounds the loop, so the operand may be longer and its 40 is ignored.
    a += Make<VecReal32>({10.0f, 20.0f, 30.0f, 40.0f});
    ASSERT_EQ(a.GetSize(), 3);
    EXPECT_EQ(a[0], 11.0f);
    EXPECT_EQ(a[2], 33.0f);
    a -= a;
    EXPECT_EQ(a[1], 0.0f);
}

TEST(CompoundOperators, ChainedOnTheReturnedTarget) {
    // Each operator must return the target itself: {1, 2} becomes {2, 4}, then {3, 5}; a returned
    // copy would leave v at {2, 4}.
    VecReal64 v = Make<VecReal64>({1.0, 2.0});
    (v *= 2.0) += 1.0;
    EXPECT_EQ(v[0], 3.0);
    EXPECT_EQ(v[1], 5.0);
    ((v -= 1.0) /= 2.0) *= Make<VecReal64>({3.0, 3.0});
    EXPECT_EQ(v[0], 3.0);
    EXPECT_EQ(v[1], 6.0);
    v /= Make<VecReal64>({3.0, 2.0});
    EXPECT_EQ(v[1], 3.0);
}

TEST(CompoundOperators, ComplexProductsAndRealScaling) {
    VecCplx32 v = Make<VecCplx32>({Cplx32{1.0f, 2.0f}});
    v *= 2.0f;
    EXPECT_EQ(v[0].re, 2.0f);
    EXPECT_EQ(v[0].im, 4.0f);
    VecCplx32 w = Make<VecCplx32>({Cplx32{1.0f, 2.0f}});
    // (1+2j)j = -2+1j. Both products need the old real part; overwriting it first would make the
    // imaginary part -2.
    w *= Cplx32{0.0f, 1.0f};
    EXPECT_EQ(w[0].re, -2.0f);
    EXPECT_EQ(w[0].im, 1.0f);
    VecCplx64 z = Make<VecCplx64>({Cplx64{1.0, 1.0}, Cplx64{0.0, 2.0}});
    z *= Make<VecCplx64>({Cplx64{1.0, -1.0}, Cplx64{0.0, 1.0}});
    EXPECT_EQ(z[0].re, 2.0);
    EXPECT_EQ(z[0].im, 0.0);
    EXPECT_EQ(z[1].re, -2.0);
    (z += Cplx64{1.0, 1.0}) -= Make<VecCplx64>({Cplx64{3.0, 1.0}, Cplx64{0.0, 0.0}});
    EXPECT_EQ(z[0].re, 0.0);
    // z[1] is -1+1j by now, and dividing by j gives 1+1j.
    z /= Cplx64{0.0, 1.0};
    EXPECT_EQ(z[1].re, 1.0);
    EXPECT_EQ(z[1].im, 1.0);
}

TEST(CompoundOperators, DivisionByZeroWritesThenThrows) {
    VecReal32 v = Make<VecReal32>({1.0f, 4.0f});
    // The zero divisor doesn't stop the loop: 4/2 is still stored after the infinity, and the
    // error comes once the elements are written.
    EXPECT_EQ(ErrorCode([&] { v /= Make<VecReal32>({0.0f, 2.0f}); }), 12001);
    EXPECT_EQ(v[0], std::numeric_limits<float>::infinity());
    EXPECT_EQ(v[1], 2.0f);
    // A zero scalar, by contrast, leaves the elements as they were, so v[1] is still 2.
    EXPECT_EQ(ErrorCode([&] { v /= 0.0f; }), 12001);
    EXPECT_EQ(v[1], 2.0f);
    VecCplx32 c = Make<VecCplx32>({Cplx32{1.0f, 0.0f}});
    EXPECT_EQ(ErrorCode([&] { c /= Cplx32{0.0f, 0.0f}; }), 12001);
}

TEST(Variance, SquareOfTheSampleDeviation) {
    const VecReal32 f = Make<VecReal32>({2.0f, 4.0f, 4.0f, 4.0f, 5.0f, 5.0f, 7.0f, 9.0f});
    // The mean is 5 and the squared deviations sum to 32, divided by n-1 = 7 rather than 8.
    EXPECT_NEAR(f.Var(), 32.0f / 7.0f, 1e-5f);
    const VecReal64 d = Make<VecReal64>({2.0, 4.0, 4.0, 4.0, 5.0, 5.0, 7.0, 9.0});
    EXPECT_NEAR(d.Var(), 32.0 / 7.0, 1e-13);
    // With one element n-1 is 0, so the result must be 0 instead of the NaN of 0/0.
    EXPECT_EQ(Make<VecReal64>({3.0}).Var(), 0.0);
}

}  // namespace
}  // namespace DSPL
