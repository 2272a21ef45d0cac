// Arithmetic primitives: IEEE results, saturation of the integer forms, the
// in-place and aliasing rules, the zero-divisor report and refused arguments.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/tests/PrimitiveTestSupport.h"

namespace DSPL {
using SigCoreTest::RandomFloats;
using SigCoreTest::TestLengths;

namespace {
using SigCoreTest::kInf;

// Runs f and expects the divide-by-zero error raised by the primitive layer.
template <typename F>
void ExpectDivideByZero(F f) {
    // Reaching ADD_FAILURE means f returned normally. It records the failure and goes on, so the
    // caller's checks on the data still run. An exception of another type is not caught here and
    // fails the test through the framework.
    try {
        f();
        ADD_FAILURE() << "no divide-by-zero error";
    } catch (const DSPLException& e) {
        EXPECT_EQ(e.GetErrorCode(), 12001);
        EXPECT_STREQ(e.GetMessage(), "divide-by-zero error");
        // The substring leaves the directory prefix and the extension free. A file whose name
        // merely begins with TargetLib matches too.
        EXPECT_NE(std::strstr(e.GetFileName(), "infra/TargetLib"), nullptr) << e.GetFileName();
        EXPECT_GT(e.GetLineNumber(), 0);
    }
}
}  // namespace

// The in-place forms take the operand first and the destination second, and compute destination op
// operand. Subtraction and division show a swapped order: 10 - 1 is 9, where the reverse would
// give -9.
TEST(TargetLibArith, InPlaceOperandOrder) {
    float a[] = {10, 20};
    const float s[] = {1, 2};
    TargetLib::Sub_32f_I(s, a, 2);
    EXPECT_EQ(a[0], 9.0f);
    EXPECT_EQ(a[1], 18.0f);
    double d[] = {10, 20};
    const double q[] = {2, 4};
    // 10 / 2 and 20 / 4 both give 5, while the reversed quotient would be 0.2.
    TargetLib::Div_64f_I(q, d, 2);
    EXPECT_EQ(d[0], 5.0);
    EXPECT_EQ(d[1], 5.0);
    float c[] = {5, 6};
    TargetLib::SubC_32f_I(1.5f, c, 2);
    EXPECT_EQ(c[1], 4.5f);
}

TEST(TargetLibArith, FloatFormsMatchTheirOwnPrecisionOnEveryLength) {
    for (int n : TestLengths()) {
        const auto x = RandomFloats(n, -100.0f, 100.0f, 1);
        // The divisors start at 0.5 because a zero among them would make Div_32f_I throw.
        const auto y = RandomFloats(n, 0.5f, 100.0f, 2);
        // Each in-place form overwrites its destination, so each gets its own copy and x stays
        // available for the expected values.
        std::vector<float> add = x, sub = x, mul = x, div = x, mulc = x, addc = x;
        TargetLib::Add_32f_I(y.data(), add.data(), n);
        TargetLib::Sub_32f_I(y.data(), sub.data(), n);
        TargetLib::Mul_32f_I(y.data(), mul.data(), n);
        TargetLib::Div_32f_I(y.data(), div.data(), n);
        TargetLib::MulC_32f_I(0.3f, mulc.data(), n);
        TargetLib::AddC_32f_I(-7.25f, addc.data(), n);
        for (int i = 0; i < n; ++i) {
            // Each result is the exact value rounded once to float.
            EXPECT_EQ(add[i], static_cast<float>(static_cast<double>(x[i]) + y[i]));
            // A double has 53 significant bits, at least 2 * 24 + 2, so rounding a float sum or
            // difference to double and then to float gives the same result as rounding once.
            EXPECT_EQ(sub[i], static_cast<float>(static_cast<double>(x[i]) - y[i]));
            // Two 24-bit significands multiply to at most 48 bits, which a double holds exactly,
            // so the cast is the only rounding.
            EXPECT_EQ(mul[i], static_cast<float>(static_cast<double>(x[i]) * y[i]));
            EXPECT_EQ(div[i], x[i] / y[i]);
            // The constant stays 0.3f, the float the primitive receives. A double 0.3 is a
            // different number and could change the last bit.
            EXPECT_EQ(mulc[i], static_cast<float>(static_cast<double>(x[i]) * 0.3f));
            EXPECT_EQ(addc[i], static_cast<float>(static_cast<double>(x[i]) - 7.25));
        }
    }
}

TEST(TargetLibArith, SourceMayBeTheDestination) {
    std::vector<float> a = RandomFloats(1037, -10.0f, 10.0f, 3);
    const std::vector<float> orig = a;
    // Doubling changes only the exponent, so the expected value is exact and plain equality is
    // fair.
    TargetLib::Add_32f_I(a.data(), a.data(), 1037);
    for (int i = 0; i < 1037; ++i) EXPECT_EQ(a[i], orig[i] * 2.0f);
    std::vector<Cplx32> z(99);
    // The real parts come from orig[0] to orig[98] and the imaginary parts from orig[99] to
    // orig[197].
    for (int i = 0; i < 99; ++i) z[i] = {orig[i], orig[i + 99]};
    std::vector<Cplx32> w = z;
    // Both parts of a product need both parts of each operand. A kernel that stored the new real
    // part before reading the old one for the imaginary part would fail here. The result w is the
    // reference for v and u below.
    TargetLib::Mul_32fc_I(w.data(), w.data(), 99);  // z squared
    std::vector<Cplx32> v = z;
    TargetLib::Mul_32fc(v.data(), z.data(), v.data(), 99);  // destination = first source
    std::vector<Cplx32> u = z;
    TargetLib::Mul_32fc(z.data(), u.data(), u.data(), 99);  // destination = second source
    std::vector<float> r(orig.begin(), orig.begin() + 101), q = r, distinct(101);
    // Here the destination is separate from both sources, which gives a result without aliasing to
    // set beside the aliased one.
    TargetLib::Mul_32f(r.data(), q.data(), distinct.data(), 101);
    TargetLib::Mul_32f(r.data(), q.data(), q.data(), 101);  // destination = second source
    for (int i = 0; i < 101; ++i) {
        EXPECT_EQ(distinct[i], orig[i] * orig[i]);
        EXPECT_EQ(q[i], orig[i] * orig[i]);
    }
    for (int i = 0; i < 99; ++i) {
        EXPECT_EQ(v[i].re, w[i].re);
        EXPECT_EQ(v[i].im, w[i].im);
        EXPECT_EQ(u[i].re, w[i].re);
        EXPECT_EQ(u[i].im, w[i].im);
    }
}

TEST(TargetLibArith, ComplexProductsAgainstDoubleOracle) {
    for (int n : TestLengths()) {
        // Four random floats make one element pair: a.re, a.im, b.re and b.im.
        const auto p = RandomFloats(4 * n, -50.0f, 50.0f, 4);
        std::vector<Cplx32> a(n), b(n), out(n), inPlace(n), byConst(n);
        for (int i = 0; i < n; ++i) {
            a[i] = {p[4 * i], p[4 * i + 1]};
            b[i] = {p[4 * i + 2], p[4 * i + 3]};
        }
        TargetLib::Mul_32fc(a.data(), b.data(), out.data(), n);
        inPlace = a;
        TargetLib::Mul_32fc_I(b.data(), inPlace.data(), n);
        byConst = a;
        const Cplx32 c{0.75f, -1.5f};
        TargetLib::MulC_32fc_I(c, byConst.data(), n);
        for (int i = 0; i < n; ++i) {
            // Products of floats are exact in double, so only the final sum rounds, far below the
            // tolerance used for the float results.
            const double re = static_cast<double>(a[i].re) * b[i].re - static_cast<double>(a[i].im) * b[i].im;
            const double im = static_cast<double>(a[i].re) * b[i].im + static_cast<double>(a[i].im) * b[i].re;
            // Two products and one sum, each rounded: bounded by the magnitudes.
            const double bound = 2.0 * std::ldexp(1.0, -24) *
                                 (std::fabs(a[i].re * b[i].re) + std::fabs(a[i].im * b[i].im) +
                                  std::fabs(a[i].re * b[i].im) + std::fabs(a[i].im * b[i].re));
            // Each float operation is off by at most 2^-24 of its result. The products contribute
            // one such share of their magnitudes and the sum about one more, hence the factor 2.
            // Adding up all four products lets one bound serve both parts.
            EXPECT_NEAR(out[i].re, re, bound);
            EXPECT_NEAR(out[i].im, im, bound);
            // The in-place form has to agree exactly with the three-operand form, not just within
            // the bound.
            EXPECT_EQ(inPlace[i].re, out[i].re);
            EXPECT_EQ(inPlace[i].im, out[i].im);
            const double cre = static_cast<double>(a[i].re) * c.re - static_cast<double>(a[i].im) * c.im;
            // The factor 1.5 is the larger magnitude among the parts of c, so the sum covers both
            // products. The leading 4 leaves twice the room of the bound above.
            EXPECT_NEAR(byConst[i].re, cre, 4.0 * std::ldexp(1.0, -24) * (std::fabs(a[i].re) + std::fabs(a[i].im)) * 1.5);
        }
    }
    Cplx32 one[] = {{1, 2}};
    // Multiplying by j turns 1 + 2j into -2 + j.
    TargetLib::MulC_32fc_I({0, 1}, one, 1);
    EXPECT_EQ(one[0].re, -2.0f);
    EXPECT_EQ(one[0].im, 1.0f);
    Cplx64 wide[] = {{1, 2}, {3, -1}};
    const Cplx64 wsrc[] = {{3, 4}, {0, 1}};
    // (1 + 2j)(3 + 4j) = (3 - 8) + (4 + 6)j = -5 + 10j, and (3 - j)j = 1 + 3j. Small integers make
    // these exact.
    TargetLib::Mul_64fc_I(wsrc, wide, 2);
    EXPECT_EQ(wide[0].re, -5.0);
    EXPECT_EQ(wide[0].im, 10.0);
    EXPECT_EQ(wide[1].re, 1.0);
    EXPECT_EQ(wide[1].im, 3.0);
}

// The same bits as the rotation taken in separate passes (what the IQ
// stream's first stage did before), also for infinite and NaN parts; values
// whose products round, so that a fused multiply-add would show.
TEST(TargetLibArith, SplitComplexProductIsTheSeparatePassesInOne) {
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    // The list has both zeros, both infinities, NaN, a subnormal, and a value near the float
    // maximum that overflows when multiplied by a factor above about 1.13.
    const float specials[] = {0.0f, -0.0f, kInf, -kInf, kNaN, 1e-40f, 3e38f};
    for (int n : TestLengths()) {
        SCOPED_TRACE(n);
        const auto p = RandomFloats(4 * n, -3.0f, 3.0f, 11);
        std::vector<float> cs(n), sn(n), re(n), im(n);
        for (int i = 0; i < n; ++i) {
            cs[i] = p[4 * i];
            sn[i] = p[4 * i + 1];
            // The strides 9 and 11 have no common factor, so a special mostly meets an ordinary
            // partner, and both parts are special once in 99 elements, first at i = 94. The first
            // special in re is at i = 4, in im at i = 6.
            re[i] = i % 9 == 4 ? specials[(i / 9) % 7] : p[4 * i + 2];
            im[i] = i % 11 == 6 ? specials[(i / 11 + 3) % 7] : p[4 * i + 3];
        }
        std::vector<float> wantRe = re, wantIm = im, a = re, b = im;
        TargetLib::Mul_32f_I(cs.data(), a.data(), n);             // re cos
        TargetLib::Mul_32f_I(sn.data(), b.data(), n);             // im sin
        TargetLib::Sub_32f_I(b.data(), a.data(), n);              // re cos - im sin
        TargetLib::Mul_32f_I(cs.data(), wantIm.data(), n);        // im cos
        // wantRe serves as scratch space for re sin here, which is why the real result is built in
        // a.
        TargetLib::Mul_32f_I(sn.data(), wantRe.data(), n);        // re sin
        TargetLib::Add_32f_I(wantRe.data(), wantIm.data(), n);    // im cos + re sin
        // The scratch use is over once the sum above is taken, so wantRe can now receive the
        // expected real part.
        wantRe = a;
        TargetLib::MulSplit_32fc_I(cs.data(), sn.data(), re.data(), im.data(), n);
        for (int i = 0; i < n; ++i) {
            // Comparing bytes tells -0 from +0, which == would not. NaN results are matched by
            // kind, since their payload and sign bits are not part of the requirement.
            const bool sameRe = std::memcmp(&re[i], &wantRe[i], sizeof(float)) == 0 ||
                                (std::isnan(re[i]) && std::isnan(wantRe[i]));
            const bool sameIm = std::memcmp(&im[i], &wantIm[i], sizeof(float)) == 0 ||
                                (std::isnan(im[i]) && std::isnan(wantIm[i]));
            ASSERT_TRUE(sameRe) << "element " << i << ": " << re[i] << " against " << wantRe[i];
            ASSERT_TRUE(sameIm) << "element " << i << ": " << im[i] << " against " << wantIm[i];
        }
    }
    // A quarter turn: (1 + 2j) j = -2 + j.
    float re1[] = {1.0f}, im1[] = {2.0f};
    const float c0[] = {0.0f}, s1[] = {1.0f};
    TargetLib::MulSplit_32fc_I(c0, s1, re1, im1, 1);
    EXPECT_EQ(re1[0], -2.0f);
    EXPECT_EQ(im1[0], 1.0f);
}

TEST(TargetLibArith, IntegerFormsSaturate) {
    short a[] = {30000, -30000, 100};
    const short b[] = {10000, 10000, -50};
    short add[3], sub[3], mul[3];
    // All four arrays hold three shorts, so sizeof a is the right byte count for each copy.
    std::memcpy(add, a, sizeof a);
    std::memcpy(sub, a, sizeof a);
    std::memcpy(mul, a, sizeof a);
    // 30000 + 10000 = 40000 is held at 32767, while 100 - 50 = 50 passes unchanged.
    TargetLib::Add_16s_I(b, add, 3);
    // -30000 - 10000 = -40000 is held at -32768, and 100 - (-50) = 150 fits.
    TargetLib::Sub_16s_I(b, sub, 3);
    // The products are 300000000, -300000000 and -5000. The first two stop at opposite ends of the
    // range, and the last fits.
    TargetLib::Mul_16s_I(b, mul, 3);
    EXPECT_EQ(add[0], 32767);
    EXPECT_EQ(add[2], 50);
    EXPECT_EQ(sub[1], -32768);
    EXPECT_EQ(sub[2], 150);
    EXPECT_EQ(mul[0], 32767);
    EXPECT_EQ(mul[1], -32768);
    EXPECT_EQ(mul[2], -5000);
    short m[] = {-200, 3};
    // -200 * 200 = -40000 lies below the short range, while 3 * 200 = 600 fits.
    TargetLib::MulC_16s_I(200, m, 2);
    EXPECT_EQ(m[0], -32768);
    EXPECT_EQ(m[1], 600);
    short s[] = {-32000, 5};
    TargetLib::SubC_16s_I(1000, s, 2);
    EXPECT_EQ(s[0], -32768);
    // This works on the result of the previous call: s[1] is 5 - 1000 = -995 by now, and -995 -
    // 32767 = -33762 saturates.
    TargetLib::AddC_16s_I(-32767, s, 2);
    EXPECT_EQ(s[1], -32768);

    int i32[] = {INT_MAX, INT_MIN, 7};
    TargetLib::AddC_32s_I(1, i32, 3);
    EXPECT_EQ(i32[0], INT_MAX);
    EXPECT_EQ(i32[2], 8);
    // The array still carries the effect of AddC_32s_I, so the middle element goes from INT_MIN +
    // 1 back to INT_MIN.
    TargetLib::SubC_32s_I(1, i32, 3);
    EXPECT_EQ(i32[1], INT_MIN);
    const int big[] = {2, 2, -3};
    int prod[] = {INT_MAX, INT_MIN, 5};
    TargetLib::Mul_32s_I(big, prod, 3);
    EXPECT_EQ(prod[0], INT_MAX);
    EXPECT_EQ(prod[1], INT_MIN);
    EXPECT_EQ(prod[2], -15);
    int mc[] = {-1, 65536};
    TargetLib::MulC_32s_I(INT_MIN, mc, 2);
    EXPECT_EQ(mc[0], INT_MAX);  // -1 * INT_MIN = 2^31, saturated
    EXPECT_EQ(mc[1], INT_MIN);
    int sum[] = {INT_MIN, 1};
    const int minus[] = {1, -2147483647};
    // INT_MIN - 1 is held at INT_MIN. The second element is 1 + 2147483647 = 2^31, one above
    // INT_MAX.
    TargetLib::Sub_32s_I(minus, sum, 2);
    EXPECT_EQ(sum[0], INT_MIN);
    EXPECT_EQ(sum[1], INT_MAX);
    int addv[] = {INT_MAX};
    const int one[] = {1};
    TargetLib::Add_32s_I(one, addv, 1);
    EXPECT_EQ(addv[0], INT_MAX);
}

TEST(TargetLibArith, ZeroDivisorElementsAreComputedThenReported) {
    float d[] = {1, 4, 0, -3, 8};
    const float s[] = {0, 2, 0, 0, -0.0f};
    // The lambda captures by reference, so d can be inspected after the throw. The error comes
    // after the whole array is computed: 1 / 0 is +inf, 0 / 0 is NaN and -3 / 0 is -inf. Plain
    // IEEE division would give -inf for 8 / -0, unlike the value expected below.
    ExpectDivideByZero([&] { TargetLib::Div_32f_I(s, d, 5); });
    EXPECT_EQ(d[0], kInf);
    EXPECT_EQ(d[1], 2.0f);
    EXPECT_TRUE(std::isnan(d[2]));
    EXPECT_EQ(d[3], -kInf);
    EXPECT_EQ(d[4], kInf);  // positive dividend: +inf whatever the zero's sign

    // Every element is written, including those after the zero divisor and
    // those handled by the vector loop.
    std::vector<double> dd(1037, 6.0), ds(1037, 3.0);
    // A single zero early in a long array shows that the loop carries on: the last element must
    // still become 6 / 3 = 2.
    ds[5] = 0.0;
    ExpectDivideByZero([&] { TargetLib::Div_64f_I(ds.data(), dd.data(), 1037); });
    EXPECT_EQ(dd[5], std::numeric_limits<double>::infinity());
    EXPECT_EQ(dd[0], 2.0);
    EXPECT_EQ(dd[1036], 2.0);

    Cplx32 cz[] = {{1, 1}, {4, 2}};
    const Cplx32 czs[] = {{0, 0}, {0, 2}};
    // A complex divisor counts as zero when both parts are zero. The second, 2j, has just a zero
    // real part and divides normally: (4 + 2j) / 2j = 1 - 2j.
    ExpectDivideByZero([&] { TargetLib::Div_32fc_I(czs, cz, 2); });
    EXPECT_FALSE(std::isfinite(cz[0].re));
    EXPECT_EQ(cz[1].re, 1.0f);
    EXPECT_EQ(cz[1].im, -2.0f);
    Cplx64 c64[] = {{2, 0}, {1, 1}};
    const Cplx64 c64s[] = {{1, 1}, {0, 0}};
    // With the zero divisor last, the earlier quotient 2 / (1 + j) = 1 - j must still be in place.
    ExpectDivideByZero([&] { TargetLib::Div_64fc_I(c64s, c64, 2); });
    EXPECT_EQ(c64[0].re, 1.0);
    EXPECT_EQ(c64[0].im, -1.0);
}

TEST(TargetLibArith, ZeroConstantDivisorWritesNothing) {
    float a[] = {1, 2};
    // A constant divisor is checked before the loop, so unlike the element-wise forms these calls
    // leave the data untouched when they throw.
    ExpectDivideByZero([&] { TargetLib::DivC_32f_I(0.0f, a, 2); });
    EXPECT_EQ(a[0], 1.0f);
    EXPECT_EQ(a[1], 2.0f);
    double b[] = {3};
    // Negative zero is refused like positive zero.
    ExpectDivideByZero([&] { TargetLib::DivC_64f_I(-0.0, b, 1); });
    EXPECT_EQ(b[0], 3.0);
    Cplx32 c[] = {{1, 2}};
    ExpectDivideByZero([&] { TargetLib::DivC_32fc_I({0, 0}, c, 1); });
    EXPECT_EQ(c[0].re, 1.0f);
    Cplx64 c64[] = {{1, 2}};
    ExpectDivideByZero([&] { TargetLib::DivC_64fc_I({0, 0}, c64, 1); });
    EXPECT_EQ(c64[0].im, 2.0);
    unsigned short u[] = {9};
    ExpectDivideByZero([&] { TargetLib::DivC_16u_I(0, u, 1, 0); });
    EXPECT_EQ(u[0], 9);

    // c still holds 1 + 2j after the refused call, and a divisor with just one zero part is
    // accepted.
    TargetLib::DivC_32fc_I({0, 1}, c, 1);  // (1 + 2j) / j = 2 - j
    EXPECT_EQ(c[0].re, 2.0f);
    EXPECT_EQ(c[0].im, -1.0f);
    TargetLib::DivC_32f_I(4.0f, a, 2);
    EXPECT_EQ(a[1], 0.5f);
}

TEST(TargetLibArith, RefusedArgumentsDoNothingAndReportNothing) {
    float d[] = {1, 2};
    const float zero[] = {0, 0};
    // An empty or negative length takes precedence over the zero divisor, so there is no error
    // even with zeros as divisors.
    for (int n : {0, -1, -1000}) {
        EXPECT_NO_THROW(TargetLib::Div_32f_I(zero, d, n));
        EXPECT_NO_THROW(TargetLib::DivC_32f_I(0.0f, d, n));
        TargetLib::Add_32f_I(zero, d, n);
        TargetLib::MulC_32f_I(5.0f, d, n);
    }
    // Null pointers likewise end the call before any divisor is examined.
    EXPECT_NO_THROW(TargetLib::Div_32f_I(nullptr, d, 2));
    EXPECT_NO_THROW(TargetLib::DivC_32f_I(0.0f, nullptr, 2));
    TargetLib::Mul_32fc(nullptr, nullptr, nullptr, 4);
    TargetLib::Mul_32f(zero, zero, d, 0);
    TargetLib::Mul_32f(zero, nullptr, d, 2);
    // With im missing, re must not be changed either. A half-done call would have multiplied d by
    // zeros.
    TargetLib::MulSplit_32fc_I(zero, zero, d, nullptr, 2);
    float other[] = {3, 4};
    TargetLib::MulSplit_32fc_I(zero, zero, d, other, 0);
    EXPECT_EQ(other[0], 3.0f);
    EXPECT_EQ(d[0], 1.0f);
    EXPECT_EQ(d[1], 2.0f);
}

TEST(TargetLibArith, ScaledUnsignedForms) {
    // The result is the difference times 2^-scale, rounded half to even and clamped to 0..65535.
    // 11 / 2 = 5.5 gives 6 but 9 / 2 = 4.5 gives 4. 40000 * 2 clamps to 65535, and 3 - 10 clamps
    // to 0. The extreme scales check that the power of two is handled without wrapping.
    const struct {
        unsigned short src, value;
        int scale;
        unsigned short want;
    } sub[] = {{10, 3, 0, 7},          {3, 10, 0, 0},          {11, 0, 1, 6},         {9, 0, 1, 4},
               {40000, 0, -1, 65535},  {65535, 1, 2, 16384},   {5, 5, INT_MIN, 0},    {6, 5, INT_MIN, 65535},
               {65535, 0, INT_MAX, 0}, {65535, 0, 17, 0},      {65535, 0, 16, 1}};
    for (const auto& row : sub) {
        // No row expects 1234, so an output that was not written is noticed.
        unsigned short out = 1234;
        TargetLib::SubC_16u(&row.src, row.value, &out, 1, row.scale);
        EXPECT_EQ(out, row.want) << row.src << " - " << row.value << " scale " << row.scale;
    }
    // Division follows the same rounding and scaling: 7 / 2 = 3.5 gives 4, 5 / 2 = 2.5 gives 2,
    // and 12 / 2 scaled by one half gives 3.
    const struct {
        unsigned short x, value;
        int scale;
        unsigned short want;
    } div[] = {{7, 2, 0, 4}, {5, 2, 0, 2}, {12, 2, 1, 3}, {65535, 1, -1, 65535}, {1, 3, 0, 0}, {2, 3, 0, 1}};
    for (const auto& row : div) {
        unsigned short x = row.x;
        TargetLib::DivC_16u_I(row.value, &x, 1, row.scale);
        EXPECT_EQ(x, row.want) << row.x << " / " << row.value << " scale " << row.scale;
    }
}

TEST(TargetLibArith, BitwiseForms) {
    const unsigned char a[] = {0xF0, 0x0F, 0xAA};
    const unsigned char b[] = {0xFF, 0x01, 0x55};
    unsigned char out[3];
    TargetLib::And_8u(a, b, out, 3);
    EXPECT_EQ(out[0], 0xF0);
    EXPECT_EQ(out[2], 0x00);
    TargetLib::Or_8u(a, b, out, 3);
    EXPECT_EQ(out[2], 0xFF);
    TargetLib::Xor_8u(a, b, out, 3);
    EXPECT_EQ(out[0], 0x0F);
    TargetLib::Not_8u(a, out, 3);
    EXPECT_EQ(out[1], 0xF0);
    unsigned char io[] = {0x0F, 0xF0, 0x3C};
    // The in-place calls build on each other. The last byte goes 0x3C & 0x55 = 0x14, then 0x14 |
    // 0xAA = 0xBE.
    TargetLib::And_8u_I(b, io, 3);
    EXPECT_EQ(io[0], 0x0F);
    EXPECT_EQ(io[1], 0x00);
    TargetLib::Or_8u_I(a, io, 3);
    EXPECT_EQ(io[2], 0xBE);
    // With the same array as source and destination, each byte cancels to zero, and the inversion
    // that follows gives 0xFF.
    TargetLib::Xor_8u_I(io, io, 3);
    EXPECT_EQ(io[2], 0);
    TargetLib::Not_8u_I(io, 3);
    EXPECT_EQ(io[0], 0xFF);
}

}  // namespace DSPL
