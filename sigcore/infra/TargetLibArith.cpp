// Arithmetic primitives of TargetLib: constant and element-wise add,
// subtract, multiply and divide, the scaled unsigned forms and the bitwise
// operations.
#include <cassert>
#include <cmath>
#include <limits>

#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/KernelLoops.h"
#include "sigcore/infra/TargetLib.h"

namespace DSPL {

using namespace Kernel;

namespace {

// Componentwise helpers give the complex array methods below one expression per element. No part
// is clamped, so overflow follows floating-point rules, unlike the integer forms, which pass
// through a saturating call.
inline Cplx32 CAdd(Cplx32 a, Cplx32 b) { return {a.re + b.re, a.im + b.im}; }
inline Cplx64 CAdd(Cplx64 a, Cplx64 b) { return {a.re + b.re, a.im + b.im}; }
inline Cplx32 CSub(Cplx32 a, Cplx32 b) { return {a.re - b.re, a.im - b.im}; }
inline Cplx64 CSub(Cplx64 a, Cplx64 b) { return {a.re - b.re, a.im - b.im}; }

// a / b as a * conj(b) / |b|^2; a zero b gives the IEEE non-finite values.
template <typename C>
inline C CDiv(C a, C b) {
    // Squared magnitude of the divisor, shared by both parts. For (1+2i)/(3+4i) it is 9+16 = 25,
    // and the result is (3+8)/25 = 0.44 and (6-4)/25 = 0.08.
    const auto m = b.re * b.re + b.im * b.im;
    // With b exactly zero and a finite, both numerators are zero too, so both parts become 0/0 =
    // NaN and not an infinity.
    return {(a.re * b.re + a.im * b.im) / m, (a.im * b.re - a.re * b.im) / m};
}

// Quotient of the real division with the rule for a zero divisor element:
// +inf for a positive dividend, -inf for a negative one, NaN otherwise.
template <typename T>
inline T RealQuotient(T x, T d) {
    constexpr T inf = std::numeric_limits<T>::infinity();
    constexpr T nan = std::numeric_limits<T>::quiet_NaN();
    // The comparison also matches -0.0, so 5 / -0.0 yields +inf here, where plain IEEE division
    // would give -inf. A zero or NaN dividend fails both sign tests and ends as NaN. A NaN divisor
    // is not equal to zero and goes through the ordinary division.
    return d == T(0) ? (x > T(0) ? inf : (x < T(0) ? -inf : nan)) : x / d;
}

// Element-wise division; the result is the number of zero divisors met.
template <typename T>
SIGCORE_INLINE int DivideReal(const T* s, T* d, int n) {
    // Zeros are counted rather than acted on inside the loop, so it has no early exit and each
    // element gets its quotient before the caller decides whether to throw.
    int zeros = 0;
    SIGCORE_VECTOR_LOOP
    for (int i = 0; i < n; ++i) {
        // s holds the divisors and d the dividends. The divisor is copied first because d[i] is
        // overwritten below, and q then serves both the count and the quotient.
        const T q = s[i];
        zeros += (q == T(0)) ? 1 : 0;
        d[i] = RealQuotient(d[i], q);
    }
    return zeros;
}

// Complex counterpart of DivideReal with the same contract: d is divided by s in place, the whole
// array is processed, and the count tells the caller whether to throw.
template <typename C>
SIGCORE_INLINE int DivideCplx(const C* s, C* d, int n) {
    int zeros = 0;
    SIGCORE_VECTOR_LOOP
    for (int i = 0; i < n; ++i) {
        const C q = s[i];
        // The test repeats the sum of squares that CDiv divides by, so an element is counted when
        // its denominator is zero. That includes nonzero parts so small that their squares
        // underflow to zero.
        zeros += (q.re * q.re + q.im * q.im == 0) ? 1 : 0;
        d[i] = CDiv(d[i], q);
    }
    return zeros;
}

// Shared exit of the division methods. Being noreturn, it lets callers continue with the division
// after the check without an else branch.
[[noreturn]] void ThrowDivideByZero() { DSPL_THROW(DSPL_ERR_DIVIDE_BY_ZERO); }

// Rounds an exactly representable scaled value to nearest, halves to even,
// and saturates to the unsigned 16-bit range.
inline unsigned short Saturate16uNearest(double v) {
    // Written as a negated comparison so that NaN lands here as well as zero and negative values.
    // The scaled methods can produce NaN from 0 * infinity when the scale factor is infinite.
    if (!(v > 0.0)) return 0;
    // Must come before the integer conversion: infinity or a huge value does not fit long long,
    // and converting it would be undefined.
    if (v >= 65535.0) return 65535;
    // v now lies strictly between 0 and 65535, so truncation is the same as floor and frac falls
    // in [0, 1).
    double r = static_cast<double>(static_cast<long long>(v));
    const double frac = v - r;
    // An exact half moves up only from an odd integer: 2.5 stays at 2, while 3.5 becomes 4.
    if (frac > 0.5 || (frac == 0.5 && (static_cast<long long>(r) & 1))) r += 1.0;
    return static_cast<unsigned short>(r > 65535.0 ? 65535.0 : r);
}

// 2^-scale as a double (0 or infinity for scales beyond the double range).
inline double ScaleFactor(int scale) { return std::ldexp(1.0, NegatedScale(scale)); }

}  // namespace

// ---- add -------------------------------------------------------------------
void TargetLib::AddC_16s_I(short value, short* srcDst, int n) {
    // Each public method here starts with this guard over the length and the array pointers. A
    // true result ends the call before the method writes an element or checks a divisor.
    if (Refused(n, srcDst)) return;
    // The sum of two shorts is computed as int, so it cannot wrap before the clamp: 30000 + 10000
    // reaches Saturate16s as 40000.
    InPlace(srcDst, n, [value](short x) { return static_cast<short>(Saturate16s(x + value)); });
}
void TargetLib::AddC_32s_I(int value, int* srcDst, int n) {
    if (Refused(n, srcDst)) return;
    // One operand is widened before the addition. In plain int, 2147483647 + 1 would overflow,
    // which is undefined, before Saturate32s could see it.
    InPlace(srcDst, n, [value](int x) { return Saturate32s(static_cast<long long>(x) + value); });
}
void TargetLib::AddC_32f_I(float value, float* srcDst, int n) {
    if (Refused(n, srcDst)) return;
    // The lambda ignores the argument OnPath passes, so the element formula is the same whichever
    // path runs it.
    OnPath([&](auto) SIGCORE_BODY {
        InPlace(srcDst, n, [value](float x) { return x + value; });
    });
}
void TargetLib::AddC_64f_I(double value, double* srcDst, int n) {
    if (Refused(n, srcDst)) return;
    OnPath([&](auto) SIGCORE_BODY {
        InPlace(srcDst, n, [value](double x) { return x + value; });
    });
}
void TargetLib::AddC_32fc_I(Cplx32 value, Cplx32* srcDst, int n) {
    if (Refused(n, srcDst)) return;
    InPlace(srcDst, n, [value](Cplx32 x) { return CAdd(x, value); });
}
void TargetLib::AddC_64fc_I(Cplx64 value, Cplx64* srcDst, int n) {
    if (Refused(n, srcDst)) return;
    InPlace(srcDst, n, [value](Cplx64 x) { return CAdd(x, value); });
}

void TargetLib::Add_16s_I(const short* src, short* srcDst, int n) {
    if (Refused(n, src, srcDst)) return;
    InPlace2(src, srcDst, n, [](short x, short y) { return static_cast<short>(Saturate16s(x + y)); });
}
void TargetLib::Add_32s_I(const int* src, int* srcDst, int n) {
    if (Refused(n, src, srcDst)) return;
    // Widening x is enough, since y is then promoted to long long as well and the sum is formed in
    // 64 bits.
    InPlace2(src, srcDst, n, [](int x, int y) { return Saturate32s(static_cast<long long>(x) + y); });
}
void TargetLib::Add_32f_I(const float* src, float* srcDst, int n) {
    if (Refused(n, src, srcDst)) return;
    InPlace2(src, srcDst, n, [](float x, float y) { return x + y; });
}
void TargetLib::Add_64f_I(const double* src, double* srcDst, int n) {
    if (Refused(n, src, srcDst)) return;
    InPlace2(src, srcDst, n, [](double x, double y) { return x + y; });
}
void TargetLib::Add_32fc_I(const Cplx32* src, Cplx32* srcDst, int n) {
    if (Refused(n, src, srcDst)) return;
    InPlace2(src, srcDst, n, [](Cplx32 x, Cplx32 y) { return CAdd(x, y); });
}
void TargetLib::Add_64fc_I(const Cplx64* src, Cplx64* srcDst, int n) {
    if (Refused(n, src, srcDst)) return;
    InPlace2(src, srcDst, n, [](Cplx64 x, Cplx64 y) { return CAdd(x, y); });
}

// ---- subtract ----------------------------------------------------------------
void TargetLib::SubC_16s_I(short value, short* srcDst, int n) {
    if (Refused(n, srcDst)) return;
    InPlace(srcDst, n, [value](short x) { return static_cast<short>(Saturate16s(x - value)); });
}
void TargetLib::SubC_32s_I(int value, int* srcDst, int n) {
    if (Refused(n, srcDst)) return;
    // Subtracts directly instead of adding -value, because negating -2147483648 does not fit in an
    // int.
    InPlace(srcDst, n, [value](int x) { return Saturate32s(static_cast<long long>(x) - value); });
}
void TargetLib::SubC_32f_I(float value, float* srcDst, int n) {
    if (Refused(n, srcDst)) return;
    InPlace(srcDst, n, [value](float x) { return x - value; });
}
void TargetLib::SubC_64f_I(double value, double* srcDst, int n) {
    if (Refused(n, srcDst)) return;
    InPlace(srcDst, n, [value](double x) { return x - value; });
}
void TargetLib::SubC_32fc_I(Cplx32 value, Cplx32* srcDst, int n) {
    if (Refused(n, srcDst)) return;
    InPlace(srcDst, n, [value](Cplx32 x) { return CSub(x, value); });
}
void TargetLib::SubC_64fc_I(Cplx64 value, Cplx64* srcDst, int n) {
    if (Refused(n, srcDst)) return;
    InPlace(srcDst, n, [value](Cplx64 x) { return CSub(x, value); });
}

void TargetLib::Sub_16s_I(const short* src, short* srcDst, int n) {
    if (Refused(n, src, srcDst)) return;
    // Unlike addition, this depends on the order of operands: x and y are the elements as InPlace2
    // hands them over, so swapping the array arguments or the lambda parameters flips the sign of
    // the result.
    InPlace2(src, srcDst, n, [](short x, short y) { return static_cast<short>(Saturate16s(x - y)); });
}
void TargetLib::Sub_32s_I(const int* src, int* srcDst, int n) {
    if (Refused(n, src, srcDst)) return;
    InPlace2(src, srcDst, n, [](int x, int y) { return Saturate32s(static_cast<long long>(x) - y); });
}
void TargetLib::Sub_32f_I(const float* src, float* srcDst, int n) {
    if (Refused(n, src, srcDst)) return;
    InPlace2(src, srcDst, n, [](float x, float y) { return x - y; });
}
void TargetLib::Sub_64f_I(const double* src, double* srcDst, int n) {
    if (Refused(n, src, srcDst)) return;
    InPlace2(src, srcDst, n, [](double x, double y) { return x - y; });
}
void TargetLib::Sub_32fc_I(const Cplx32* src, Cplx32* srcDst, int n) {
    if (Refused(n, src, srcDst)) return;
    // CSub is not symmetric either, so x and y must keep the order used by the real subtractions
    // above.
    InPlace2(src, srcDst, n, [](Cplx32 x, Cplx32 y) { return CSub(x, y); });
}
void TargetLib::Sub_64fc_I(const Cplx64* src, Cplx64* srcDst, int n) {
    if (Refused(n, src, srcDst)) return;
    InPlace2(src, srcDst, n, [](Cplx64 x, Cplx64 y) { return CSub(x, y); });
}

// ---- multiply (hot: dispatched) ----------------------------------------------
void TargetLib::MulC_16s_I(short value, short* srcDst, int n) {
    if (Refused(n, srcDst)) return;
    OnPath([&](auto) SIGCORE_BODY {
        // The largest product of two shorts, -32768 * -32768 = 1073741824, still fits in int, so
        // no wider type is needed before the clamp.
        InPlace(srcDst, n, [value](short x) { return static_cast<short>(Saturate16s(x * value)); });
    });
}
void TargetLib::MulC_32s_I(int value, int* srcDst, int n) {
    if (Refused(n, srcDst)) return;
    OnPath([&](auto) SIGCORE_BODY {
        // The product of two 32-bit values has a magnitude of at most 2^62, so the 64-bit
        // intermediate is exact and only the final clamp can change it.
        InPlace(srcDst, n, [value](int x) { return Saturate32s(static_cast<long long>(x) * value); });
    });
}
void TargetLib::MulC_32f_I(float value, float* srcDst, int n) {
    if (Refused(n, srcDst)) return;
    OnPath([&](auto) SIGCORE_BODY {
        InPlace(srcDst, n, [value](float x) { return x * value; });
    });
}
void TargetLib::MulC_64f_I(double value, double* srcDst, int n) {
    if (Refused(n, srcDst)) return;
    OnPath([&](auto) SIGCORE_BODY {
        InPlace(srcDst, n, [value](double x) { return x * value; });
    });
}
void TargetLib::MulC_32fc_I(Cplx32 value, Cplx32* srcDst, int n) {
    if (Refused(n, srcDst)) return;
    // The array is passed as both source and destination, so the kernel has to read both parts of
    // an element before it overwrites them.
    MulCplxConst(srcDst, value, srcDst, n);
}
void TargetLib::MulC_64fc_I(Cplx64 value, Cplx64* srcDst, int n) {
    if (Refused(n, srcDst)) return;
    MulCplxConst(srcDst, value, srcDst, n);
}

void TargetLib::Mul_16s_I(const short* src, short* srcDst, int n) {
    if (Refused(n, src, srcDst)) return;
    OnPath([&](auto) SIGCORE_BODY {
        InPlace2(src, srcDst, n, [](short x, short y) { return static_cast<short>(Saturate16s(x * y)); });
    });
}
void TargetLib::Mul_32s_I(const int* src, int* srcDst, int n) {
    if (Refused(n, src, srcDst)) return;
    OnPath([&](auto) SIGCORE_BODY {
        InPlace2(src, srcDst, n, [](int x, int y) { return Saturate32s(static_cast<long long>(x) * y); });
    });
}
void TargetLib::Mul_32f_I(const float* src, float* srcDst, int n) {
    if (Refused(n, src, srcDst)) return;
    OnPath([&](auto) SIGCORE_BODY {
        InPlace2(src, srcDst, n, [](float x, float y) { return x * y; });
    });
}
void TargetLib::Mul_64f_I(const double* src, double* srcDst, int n) {
    if (Refused(n, src, srcDst)) return;
    OnPath([&](auto) SIGCORE_BODY {
        InPlace2(src, srcDst, n, [](double x, double y) { return x * y; });
    });
}
void TargetLib::Mul_32fc_I(const Cplx32* src, Cplx32* srcDst, int n) {
    if (Refused(n, src, srcDst)) return;
    // srcDst is the first factor and also the output. Any change to MulCplxArrays must keep that
    // overlap working, as well as the separate outputs used by Mul_32fc and Mul_64fc.
    MulCplxArrays(srcDst, src, srcDst, n);
}
void TargetLib::Mul_64fc_I(const Cplx64* src, Cplx64* srcDst, int n) {
    if (Refused(n, src, srcDst)) return;
    MulCplxArrays(srcDst, src, srcDst, n);
}
void TargetLib::Mul_32f(const float* src1, const float* src2, float* dst, int n) {
    if (Refused(n, src1, src2, dst)) return;
    OnPath([&](auto) SIGCORE_BODY {
        // The product goes to a third array through Map2, so neither input is modified unless the
        // caller passes it as dst.
        Map2(src1, src2, dst, n, [](float x, float y) { return x * y; });
    });
}
void TargetLib::Mul_32fc(const Cplx32* src1, const Cplx32* src2, Cplx32* dst, int n) {
    if (Refused(n, src1, src2, dst)) return;
    MulCplxArrays(src1, src2, dst, n);
}
void TargetLib::Mul_64fc(const Cplx64* src1, const Cplx64* src2, Cplx64* dst, int n) {
    if (Refused(n, src1, src2, dst)) return;
    MulCplxArrays(src1, src2, dst, n);
}
// Multiplies each re + i*im by cosT + i*sinT in place, with the parts in separate arrays. When the
// factors are the cosine and sine of one angle, this rotates the element by that angle.
void TargetLib::MulSplit_32fc_I(const float* cosT, const float* sinT, float* re, float* im, int n) {
    if (Refused(n, cosT, sinT, re, im)) return;
    // Both parts are written at the same index, so a shared array would lose one of them. The
    // check exists only in builds with assertions enabled, and it compares just the start
    // addresses.
    assert(re != im);
    OnPath([&](auto) SIGCORE_BODY {
        // Element i reads and writes only index i of every array.
        SIGCORE_VECTOR_LOOP
        for (int i = 0; i < n; ++i) {
            // Both old parts are saved first, because the line that computes im[i] still needs the
            // old re[i]. With re = 1, im = 2, cosT = 0 and sinT = 1 the result is re = -2, im = 1.
            const float a = re[i];
            const float b = im[i];
            re[i] = a * cosT[i] - b * sinT[i];
            im[i] = b * cosT[i] + a * sinT[i];
        }
    });
}

// ---- divide ---------------------------------------------------------------------
void TargetLib::DivC_32f_I(float value, float* srcDst, int n) {
    if (Refused(n, srcDst)) return;
    // A constant divisor is checked before the loop, so a throw leaves srcDst unchanged. Both +0.0
    // and -0.0 match. A NaN divisor passes and turns the elements into NaN.
    if (value == 0.0f) ThrowDivideByZero();
    InPlace(srcDst, n, [value](float x) { return x / value; });
}
void TargetLib::DivC_64f_I(double value, double* srcDst, int n) {
    if (Refused(n, srcDst)) return;
    if (value == 0.0) ThrowDivideByZero();
    InPlace(srcDst, n, [value](double x) { return x / value; });
}
void TargetLib::DivC_32fc_I(Cplx32 value, Cplx32* srcDst, int n) {
    if (Refused(n, srcDst)) return;
    // Tests the denominator CDiv would use, not the two parts separately, so a divisor whose
    // squares underflow to zero also throws. As in the real forms, nothing has been written at
    // this point.
    if (value.re * value.re + value.im * value.im == 0.0f) ThrowDivideByZero();
    InPlace(srcDst, n, [value](Cplx32 x) { return CDiv(x, value); });
}
void TargetLib::DivC_64fc_I(Cplx64 value, Cplx64* srcDst, int n) {
    if (Refused(n, srcDst)) return;
    if (value.re * value.re + value.im * value.im == 0.0) ThrowDivideByZero();
    InPlace(srcDst, n, [value](Cplx64 x) { return CDiv(x, value); });
}

void TargetLib::Div_32f_I(const float* src, float* srcDst, int n) {
    if (Refused(n, src, srcDst)) return;
    // The exception comes after the full pass: srcDst already holds the quotients, with infinities
    // or NaN at the zero divisors. A caller that catches it must not expect the original
    // dividends.
    if (DivideReal(src, srcDst, n) != 0) ThrowDivideByZero();
}
void TargetLib::Div_64f_I(const double* src, double* srcDst, int n) {
    if (Refused(n, src, srcDst)) return;
    if (DivideReal(src, srcDst, n) != 0) ThrowDivideByZero();
}
void TargetLib::Div_32fc_I(const Cplx32* src, Cplx32* srcDst, int n) {
    if (Refused(n, src, srcDst)) return;
    // Same order as the real form, so the array is already overwritten when this throws.
    if (DivideCplx(src, srcDst, n) != 0) ThrowDivideByZero();
}
void TargetLib::Div_64fc_I(const Cplx64* src, Cplx64* srcDst, int n) {
    if (Refused(n, src, srcDst)) return;
    if (DivideCplx(src, srcDst, n) != 0) ThrowDivideByZero();
}

// ---- scaled unsigned 16-bit ---------------------------------------------------
void TargetLib::SubC_16u(const unsigned short* src, unsigned short value, unsigned short* dst, int n, int scale) {
    if (Refused(n, src, dst)) return;
    const double f = ScaleFactor(scale);
    Map(src, dst, n, [value, f](unsigned short x) {
        // The difference is taken in double, so it may be negative, and then becomes 0. With value
        // 3 and scale 1, x = 10 gives 3.5 and stores 4, while x = 8 gives 2.5 and stores 2.
        return Saturate16uNearest((static_cast<double>(x) - static_cast<double>(value)) * f);
    });
}
void TargetLib::DivC_16u_I(unsigned short value, unsigned short* srcDst, int n, int scale) {
    if (Refused(n, srcDst)) return;
    // An integer zero is rejected up front, before any element changes, so the lambda never
    // divides by zero.
    if (value == 0) ThrowDivideByZero();
    // The quotient of two 16-bit integers is correctly rounded in double, and
    // a halfway quotient is exact, so rounding the double rounds the exact value.
    const double f = ScaleFactor(scale);
    // Converted once outside the loop; the division must be done in double, since integer division
    // would drop the fraction that the rounding depends on.
    const double v = value;
    // Scaling comes before the single rounding step. 7 / 2 with scale 1 gives 1.75 and stores 2;
    // with scale 0 the quotient 3.5 is a tie and stores 4.
    InPlace(srcDst, n, [v, f](unsigned short x) { return Saturate16uNearest(static_cast<double>(x) / v * f); });
}

// ---- bitwise ----------------------------------------------------------------------
void TargetLib::And_8u_I(const unsigned char* src, unsigned char* srcDst, int n) {
    if (Refused(n, src, srcDst)) return;
    // The operands are promoted to int, so the result is cast back to a byte; for the and, or and
    // exclusive-or forms the cast loses no bits.
    InPlace2(src, srcDst, n, [](unsigned char x, unsigned char y) { return static_cast<unsigned char>(x & y); });
}
void TargetLib::And_8u(const unsigned char* src1, const unsigned char* src2, unsigned char* dst, int n) {
    if (Refused(n, src1, src2, dst)) return;
    Map2(src1, src2, dst, n, [](unsigned char x, unsigned char y) { return static_cast<unsigned char>(x & y); });
}
void TargetLib::Or_8u_I(const unsigned char* src, unsigned char* srcDst, int n) {
    if (Refused(n, src, srcDst)) return;
    InPlace2(src, srcDst, n, [](unsigned char x, unsigned char y) { return static_cast<unsigned char>(x | y); });
}
void TargetLib::Or_8u(const unsigned char* src1, const unsigned char* src2, unsigned char* dst, int n) {
    if (Refused(n, src1, src2, dst)) return;
    Map2(src1, src2, dst, n, [](unsigned char x, unsigned char y) { return static_cast<unsigned char>(x | y); });
}
void TargetLib::Xor_8u_I(const unsigned char* src, unsigned char* srcDst, int n) {
    if (Refused(n, src, srcDst)) return;
    InPlace2(src, srcDst, n, [](unsigned char x, unsigned char y) { return static_cast<unsigned char>(x ^ y); });
}
void TargetLib::Xor_8u(const unsigned char* src1, const unsigned char* src2, unsigned char* dst, int n) {
    if (Refused(n, src1, src2, dst)) return;
    Map2(src1, src2, dst, n, [](unsigned char x, unsigned char y) { return static_cast<unsigned char>(x ^ y); });
}
void TargetLib::Not_8u_I(unsigned char* srcDst, int n) {
    if (Refused(n, srcDst)) return;
    // Here the cast does matter: ~ works on the promoted int, so 0x0F becomes 0xFFFFFFF0, and only
    // the low byte 0xF0 is kept.
    InPlace(srcDst, n, [](unsigned char x) { return static_cast<unsigned char>(~x); });
}
void TargetLib::Not_8u(const unsigned char* src, unsigned char* dst, int n) {
    if (Refused(n, src, dst)) return;
    Map(src, dst, n, [](unsigned char x) { return static_cast<unsigned char>(~x); });
}

}  // namespace DSPL
