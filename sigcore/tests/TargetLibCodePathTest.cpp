// Every code path of the dispatched element-wise kernels against the
// baseline: the same values, bit for bit (NaN matching NaN), over lengths
// with vector tails and inputs with the values that take a kernel off its
// main road (signed zeros, subnormals, infinities, NaN, saturation), and
// the complex products against their scalar formula, each product rounded
// on its own (never fused into the sum).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "sigcore/dsp/DSPUtils.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/infra/TargetLibDot.h"
#include "sigcore/infra/TargetLibFIR.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/tests/PrimitiveTestSupport.h"

namespace DSPL {
namespace {

using SigCoreTest::kInf;
using SigCoreTest::kNaN;

// Inputs of every element type, the specials spread through random values.
struct PathInputs {
    // The first and second operands are separate arrays so that two-input kernels get different
    // values at the same index.
    std::vector<float> f1, f2;
    std::vector<double> d1, d2;
    std::vector<short> s1, s2;
    std::vector<unsigned short> u1;
    std::vector<int> i1, i2;
    std::vector<unsigned char> pixels;

    // n counts scalars. A complex kernel of length m reads 2 * m of them, so the caller passes
    // twice its longest length.
    explicit PathInputs(int n) {
        // The fixed seed gives the same inputs on each run, so a reported element can be looked up
        // again.
        std::mt19937 rng(31);
        std::uniform_real_distribution<float> u(-3e4f, 3e4f);
        std::uniform_int_distribution<int> s(-32768, 32767);
        std::uniform_int_distribution<int> wide(INT_MIN, INT_MAX);
        // Besides the IEEE specials, the list holds values at the edges of conversions: 2.5 is a
        // rounding tie, 32767.5 and 65535.5 lie just beyond the 16-bit ranges, 2147483648 is one
        // above INT_MAX, and -2147483904 is the next float below INT_MIN.
        const float specials[] = {0.0f, -0.0f, kInf, -kInf, kNaN, 1e-40f, -3e-39f, 3e38f, -3e38f, 32767.5f, -32768.5f,
                                  2.5f, 65535.5f, 2147483648.0f, -2147483904.0f};
        // Neighbours in this list become factors of each other below: 181 * -182 = -32942 falls
        // just outside the short range, and -182 * -32768 lies far above it.
        const short shortSpecials[] = {-32768, 32767, 0, -1, 181, -182};
        const int intSpecials[] = {INT_MIN, INT_MAX, 0, -1, 46341, -46341};
        for (int k = 0; k < n; ++k) {
            // One index in seven is special, at 3, 10, 17 and so on. Seven shares no factor with
            // the usual vector widths, so the specials move through the lanes.
            const bool special = k % 7 == 3;
            const float a = special ? specials[(k / 7) % 15] : u(rng);
            // The offset of 4 pairs different specials in the two operands: index 3 has 0 in f1
            // and NaN in f2.
            const float b = special ? specials[(k / 7 + 4) % 15] : u(rng) * 1e-3f;
            f1.push_back(a);
            f2.push_back(b);
            // The factor just above 1 fills significand bits that a float lacks, so the doubles
            // are not merely widened floats.
            d1.push_back(special ? static_cast<double>(a) : static_cast<double>(u(rng)) * 1.000000001);
            // Scaling by 1e300 makes specials such as 2.5 overflow when squared or narrowed to
            // float. Zeros, infinities and NaN keep their kind.
            d2.push_back(special ? static_cast<double>(b) * 1e300 : static_cast<double>(u(rng)) * 1e-3);
            s1.push_back(special ? shortSpecials[(k / 7) % 6] : static_cast<short>(s(rng)));
            s2.push_back(special ? shortSpecials[(k / 7 + 1) % 6] : static_cast<short>(s(rng) / 64));
            // The conversion keeps the bit pattern, so -1 becomes 65535 and the upper half of the
            // unsigned range is covered.
            u1.push_back(static_cast<unsigned short>(s1.back()));
            i1.push_back(special ? intSpecials[(k / 7) % 6] : wide(rng));
            i2.push_back(special ? intSpecials[(k / 7 + 2) % 6] : wide(rng) / 65536);
        }
        // The bitmap has a fixed 64 x 48 size whatever n is. The stretch kernel reads it whole.
        for (int k = 0; k < 64 * 48; ++k) pixels.push_back(static_cast<unsigned char>((k * 37) ^ (k >> 3)));
    }
    // The complex views take adjacent scalars as re and im, so the first complex value is f1[0]
    // and f1[1], and a special lands in just one of its two parts.
    const Cplx32* c1() const { return reinterpret_cast<const Cplx32*>(f1.data()); }
    const Cplx32* c2() const { return reinterpret_cast<const Cplx32*>(f2.data()); }
    const Cplx64* z1() const { return reinterpret_cast<const Cplx64*>(d1.data()); }
    const Cplx64* z2() const { return reinterpret_cast<const Cplx64*>(d2.data()); }
};

// A kernel's outputs as bytes; elements of `width` bytes, floating point when
// `real`.
struct Output {
    // Erasing the element type lets one comparison loop serve kernels with outputs of different
    // types. Width and real keep what is needed to read the elements back.
    std::vector<unsigned char> bytes;
    int width = 1;
    bool real = false;
};

template <typename T>
Output OutputOf(const std::vector<T>& v) {
    Output o;
    o.bytes.resize(v.size() * sizeof(T));
    std::memcpy(o.bytes.data(), v.data(), o.bytes.size());
    // Complex results arrive here as flat arrays of parts, so the width is that of one part, and
    // re and im are compared separately.
    o.width = sizeof(T);
    o.real = std::is_floating_point_v<T>;
    return o;
}

// The same value: the same bits, or NaN for both.
bool SameElement(const unsigned char* a, const unsigned char* b, const Output& o) {
    // Equal bytes settle the usual case. Since this is stricter than ==, a zero of the wrong sign
    // is a difference.
    if (std::memcmp(a, b, static_cast<std::size_t>(o.width)) == 0) return true;
    // Integers have no second representation of a value, so differing bytes are final for them.
    if (!o.real) return false;
    if (o.width == 4) {
        float x, y;
        // Copying into a local avoids reading a float through a byte pointer, which the language's
        // aliasing rules do not allow.
        std::memcpy(&x, a, 4);
        std::memcpy(&y, b, 4);
        return std::isnan(x) && std::isnan(y);
    }
    double x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    return std::isnan(x) && std::isnan(y);
}

// n elements (complex kernels: n complex values, the inputs' pairs).
using Kernel = std::function<Output(const PathInputs&, int n)>;

// The name labels a failure. The callable takes its operands from the shared inputs and returns
// its whole output, so repeated runs do not affect each other.
struct KernelCase {
    const char* name;
    Kernel run;
};

// The kernel's outputs in a new array of `size` elements, or over a copy of
// the input it works in place on.
template <typename T, typename F>
Output Into(std::size_t size, F f) {
    // The vector starts zeroed, so elements a kernel leaves unwritten are the same on each path
    // and cannot cause a chance mismatch.
    std::vector<T> d(size);
    f(d.data());
    return OutputOf(d);
}
template <typename T, typename F>
Output Over(const std::vector<T>& in, std::size_t size, F f) {
    // Working on a copy keeps the inputs intact for the next path, which must start from the same
    // data as the baseline.
    std::vector<T> d(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(size));
    f(d.data());
    return OutputOf(d);
}
template <typename C, typename P>
C* AsCplx(P* parts) {
    // The cast relies on a complex value being its two parts side by side, without padding.
    return reinterpret_cast<C*>(parts);
}

const std::vector<KernelCase>& Kernels() {
    using TL = TargetLib;
    using Z = std::size_t;
    // The table is built on the first call and shared afterwards. Lambdas that capture by
    // reference are run at once by Into or Over, while their operands are still alive.
    static const std::vector<KernelCase> cases = {
        {"AddC_32f_I",
         [](const PathInputs& in, int n) { return Over(in.f1, Z(n), [n](float* d) { TL::AddC_32f_I(1.5f, d, n); }); }},
        {"AddC_64f_I",
         [](const PathInputs& in, int n) {
             return Over(in.d1, Z(n), [n](double* d) { TL::AddC_64f_I(-2.25, d, n); });
         }},
        {"MulC_16s_I",
         [](const PathInputs& in, int n) { return Over(in.s1, Z(n), [n](short* d) { TL::MulC_16s_I(-3, d, n); }); }},
        {"MulC_32s_I",
         [](const PathInputs& in, int n) { return Over(in.i1, Z(n), [n](int* d) { TL::MulC_32s_I(-70000, d, n); }); }},
        {"MulC_32f_I",
         [](const PathInputs& in, int n) {
             // The constant is the next float above 1, so it disturbs the last bits of the
             // products and exposes a difference in rounding.
             return Over(in.f1, Z(n), [n](float* d) { TL::MulC_32f_I(1.0000001f, d, n); });
         }},
        {"MulC_64f_I",
         [](const PathInputs& in, int n) {
             // With such a small factor the subnormal float special, about 1e-40, gives a product
             // near 1e-340, which underflows to zero.
             return Over(in.d1, Z(n), [n](double* d) { TL::MulC_64f_I(-1e-300, d, n); });
         }},
        {"MulC_32fc_I",
         [](const PathInputs& in, int n) {
             // Size is given in floats, length in complex values, hence 2 * n against n.
             return Over(in.f1, Z(2 * n), [n](float* d) { TL::MulC_32fc_I({0.3f, -1.7f}, AsCplx<Cplx32>(d), n); });
         }},
        {"MulC_64fc_I",
         [](const PathInputs& in, int n) {
             return Over(in.d1, Z(2 * n), [n](double* d) { TL::MulC_64fc_I({0.3, -1.7}, AsCplx<Cplx64>(d), n); });
         }},
        {"Mul_16s_I",
         [](const PathInputs& in, int n) {
             return Over(in.s1, Z(n), [&](short* d) { TL::Mul_16s_I(in.s2.data(), d, n); });
         }},
        {"Mul_32s_I",
         [](const PathInputs& in, int n) {
             return Over(in.i1, Z(n), [&](int* d) { TL::Mul_32s_I(in.i2.data(), d, n); });
         }},
        {"Mul_32f_I",
         [](const PathInputs& in, int n) {
             return Over(in.f1, Z(n), [&](float* d) { TL::Mul_32f_I(in.f2.data(), d, n); });
         }},
        {"Mul_64f_I",
         [](const PathInputs& in, int n) {
             return Over(in.d1, Z(n), [&](double* d) { TL::Mul_64f_I(in.d2.data(), d, n); });
         }},
        {"Mul_32fc_I",
         [](const PathInputs& in, int n) {
             return Over(in.f1, Z(2 * n), [&](float* d) { TL::Mul_32fc_I(in.c2(), AsCplx<Cplx32>(d), n); });
         }},
        {"Mul_64fc_I",
         [](const PathInputs& in, int n) {
             return Over(in.d1, Z(2 * n), [&](double* d) { TL::Mul_64fc_I(in.z2(), AsCplx<Cplx64>(d), n); });
         }},
        {"CplxToReal_16sc32f",
         [](const PathInputs& in, int n) {
             std::vector<float> d(2 * static_cast<std::size_t>(n));
             // The separated parts go into one output: real parts in the first n elements,
             // imaginary parts in the next n.
             TL::CplxToReal_16sc32f(reinterpret_cast<const Cplx16*>(in.s1.data()), d.data(), d.data() + n, n);
             return OutputOf(d);
         }},
        {"MulSplit_32fc_I",
         [](const PathInputs& in, int n) {
             // re and im side by side in one output: the first n, then the next n.
             std::vector<float> d(in.f1.begin(), in.f1.begin() + 2 * n);
             // The two halves of f2 act as cosines and sines. They need not lie on the unit
             // circle, since the kernel is compared with itself on another path.
             TL::MulSplit_32fc_I(in.f2.data(), in.f2.data() + n, d.data(), d.data() + n, n);
             return OutputOf(d);
         }},
        {"Mul_32f",
         [](const PathInputs& in, int n) {
             return Into<float>(Z(n), [&](float* d) { TL::Mul_32f(in.f1.data(), in.f2.data(), d, n); });
         }},
        {"Mul_32fc",
         [](const PathInputs& in, int n) {
             return Into<float>(Z(2 * n), [&](float* d) { TL::Mul_32fc(in.c1(), in.c2(), AsCplx<Cplx32>(d), n); });
         }},
        {"Mul_64fc",
         [](const PathInputs& in, int n) {
             return Into<double>(Z(2 * n), [&](double* d) { TL::Mul_64fc(in.z1(), in.z2(), AsCplx<Cplx64>(d), n); });
         }},
        {"Convert_32f64f",
         [](const PathInputs& in, int n) {
             return Into<double>(Z(n), [&](double* d) { TL::Convert_32f64f(in.f1.data(), d, n); });
         }},
        {"Convert_32s64f",
         [](const PathInputs& in, int n) {
             return Into<double>(Z(n), [&](double* d) { TL::Convert_32s64f(in.i1.data(), d, n); });
         }},
        {"Convert_16s32f",
         [](const PathInputs& in, int n) {
             return Into<float>(Z(n), [&](float* d) { TL::Convert_16s32f(in.s1.data(), d, n); });
         }},
        {"Convert_16s32f/scale",
         [](const PathInputs& in, int n) {
             return Into<float>(Z(n), [&](float* d) { TL::Convert_16s32f(in.s1.data(), d, n, 3.0517578e-5f); });
         }},
        {"Convert_16s32f_Scale64f",
         [](const PathInputs& in, int n) {
             return Into<float>(Z(n), [&](float* d) { TL::Convert_16s32f_Scale64f(in.s1.data(), d, n, 0.1); });
         }},
        {"Convert_16s32s",
         [](const PathInputs& in, int n) {
             return Into<int>(Z(n), [&](int* d) { TL::Convert_16s32s(in.s1.data(), d, n); });
         }},
        {"Convert_16u32f",
         [](const PathInputs& in, int n) {
             return Into<float>(Z(n), [&](float* d) { TL::Convert_16u32f(in.u1.data(), d, n); });
         }},
        {"Convert_64f32f",
         [](const PathInputs& in, int n) {
             // d2 is used for its range: 2.5e300 has no finite float, so the narrowing overflows,
             // while its random values need ordinary rounding.
             return Into<float>(Z(n), [&](float* d) { TL::Convert_64f32f(in.d2.data(), d, n); });
         }},
        {"Convert_32s32f",
         [](const PathInputs& in, int n) {
             return Into<float>(Z(n), [&](float* d) { TL::Convert_32s32f(in.i1.data(), d, n); });
         }},
        {"Convert_32f32s",
         [](const PathInputs& in, int n) {
             return Into<int>(Z(n), [&](int* d) { TL::Convert_32f32s(in.f1.data(), d, n); });
         }},
        {"Convert_64f32s",
         [](const PathInputs& in, int n) {
             return Into<int>(Z(n), [&](int* d) { TL::Convert_64f32s(in.d1.data(), d, n); });
         }},
        {"Convert_32f16u",
         [](const PathInputs& in, int n) {
             // Both rounding modes share one output of 2 * n elements: nearest with scale -1
             // first, then toward zero with scale 0.
             return Into<unsigned short>(Z(2 * n), [&](unsigned short* d) {
                 TL::Convert_32f16u(in.f1.data(), d, n, TL::ConvertRoundNearest, -1);
                 TL::Convert_32f16u(in.f1.data(), d + n, n, TL::ConvertRoundZero, 0);
             });
         }},
        {"SampleDown_16s/2",
         [](const PathInputs& in, int n) {
             return Into<short>(Z(n), [&](short* d) {
                 // The length and phase are passed by pointer, so they are set anew inside the
                 // lambda. Kept outside, a value from one path could carry over into the next.
                 int len = 0, phase = 1;
                 TL::SampleDown_16s(in.s1.data(), 2 * n, d, &len, 2, &phase);
             });
         }},
        {"SampleDown_32fc/2",
         [](const PathInputs& in, int n) {
             // Decimation by 2 fills about half of the 2 * n floats, and the rest keep the zeros
             // from Into.
             return Into<float>(Z(2 * n), [&](float* d) {
                 int len = 0, phase = 0;
                 TL::SampleDown_32fc(in.c1(), n, AsCplx<Cplx32>(d), &len, 2, &phase);
             });
         }},
        {"Sqrt_32f",
         [](const PathInputs& in, int n) {
             return Into<float>(Z(n), [&](float* d) { TL::Sqrt_32f(in.f1.data(), d, n); });
         }},
        {"Sqrt_64f",
         [](const PathInputs& in, int n) {
             return Into<double>(Z(n), [&](double* d) { TL::Sqrt_64f(in.d1.data(), d, n); });
         }},
        {"Mag_32f",
         [](const PathInputs& in, int n) {
             return Into<float>(Z(n), [&](float* d) { TL::Mag_32f(in.f1.data(), in.f2.data(), d, n); });
         }},
        {"Mag_64f",
         [](const PathInputs& in, int n) {
             return Into<double>(Z(n), [&](double* d) { TL::Mag_64f(in.d1.data(), in.d2.data(), d, n); });
         }},
        {"Mag_32fc",
         [](const PathInputs& in, int n) { return Into<float>(Z(n), [&](float* d) { TL::Mag_32fc(in.c1(), d, n); }); }},
        {"Mag_64fc",
         [](const PathInputs& in, int n) {
             return Into<double>(Z(n), [&](double* d) { TL::Mag_64fc(in.z1(), d, n); });
         }},
        {"MagSqr_32fc",
         [](const PathInputs& in, int n) {
             return Into<float>(Z(n), [&](float* d) { TL::MagSqr_32fc(in.c1(), d, n); });
         }},
        {"MagSqr_64fc",
         [](const PathInputs& in, int n) {
             // The second double array is chosen because its scaled specials overflow when
             // squared: 2.5e300 squared is infinite.
             return Into<double>(Z(n), [&](double* d) { TL::MagSqr_64fc(in.z2(), d, n); });
         }},
        {"DotProd_16s",
         [](const PathInputs& in, int n) {
             return Into<float>(1, [&](float* d) { TL::DotProd_16s(in.s1.data(), in.s2.data(), n, d); });
         }},
        {"DotProdPair_32f64f",
         [](const PathInputs& in, int n) {
             // One float array is multiplied with both double arrays, and the two sums are stored
             // as elements 0 and 1.
             return Into<double>(2, [&](double* d) {
                 TargetLibDot::DotProdPair_32f64f(in.f2.data(), in.d1.data(), in.d2.data(), n, d, d + 1);
             });
         }},
        {"Tone_Direct_32fc",
         [](const PathInputs&, int n) {
             return Into<float>(Z(2 * n), [n](float* d) {
                 // The starting phase is local for the same reason as in the decimators: each path
                 // has to begin from 0.7.
                 float phase = 0.7f;
                 TL::Tone_Direct_32fc(AsCplx<Cplx32>(d), n, 1.3f, 0.0123f, &phase);
             });
         }},
        {"Tone_Direct_64fc",
         [](const PathInputs&, int n) {
             return Into<double>(Z(2 * n), [n](double* d) {
                 double phase = -2.1;
                 TL::Tone_Direct_64fc(AsCplx<Cplx64>(d), n, 0.8, -0.3217, &phase);
             });
         }},
        {"CrossCorr_32f",
         [](const PathInputs& in, int n) {
             // The shorter sequence is limited to n as well as 40, since the length list starts at
             // 1.
             const int taps = n < 40 ? n : 40;
             return Into<float>(Z(n), [&](float* d) {
                 // The last argument is (-taps) / 2, truncated toward zero: -20 for 40 taps, -3
                 // for 7 and 0 for 1.
                 TL::CrossCorr_32f(in.f2.data(), taps, in.f2.data(), n, d, n, -taps / 2);
             });
         }},
        {"CrossCorr_32fc",
         [](const PathInputs& in, int n) {
             const int taps = n < 40 ? n : 40;
             return Into<float>(Z(2 * n), [&](float* d) {
                 TL::CrossCorr_32fc(in.c2(), taps, in.c2(), n, AsCplx<Cplx32>(d), n, -taps / 2);
             });
         }},
        {"Conv_64f",
         [](const PathInputs& in, int n) {
             const int taps = n < 24 ? n : 24;
             // A full convolution has n + taps - 1 results: 1023 for n = 1000 with 24 taps.
             return Into<double>(Z(n + taps - 1),
                                 [&](double* d) { TL::Conv_64f(in.d2.data(), taps, in.d2.data(), n, d); });
         }},
        {"StretchBitmap",
         [](const PathInputs& in, int n) {
             // A 64 x 48 source stretched onto n columns of 30 rows, nearest then bilinear.
             return Into<unsigned char>(Z(60 * n), [&](unsigned char* d) {
                 // Each mode fills its own 30 * n bytes, so the output holds both images one after
                 // the other and needs 60 * n.
                 for (int mode : {1, 2}) {
                     TL::StretchBitmap(in.pixels.data(), 64, 48, 64, 0, 0, 64, 48, d + (mode - 1) * 30 * n, n, 0, 0, n,
                                       30, n / 64.0, 30 / 48.0, 0, 0, 0.25, -0.5, mode);
                 }
             });
         }},
        {"FreqShift",
         [](const PathInputs& in, int n) {
             // FreqShift takes a vector object instead of a pointer, so the input is copied in
             // element by element and the shifted values are copied out into the flat output.
             VecCplx32 v(n);
             for (int k = 0; k < n; ++k) v[k] = in.c2()[k];
             double phase = 0.4;
             DSPUtils::FreqShift(v, 0.0731, &phase);
             return Into<float>(Z(2 * n), [&](float* d) { std::memcpy(d, v.DataPtr(), Z(n) * sizeof(Cplx32)); });
         }},
    };
    return cases;
}

// The lengths lie below, at and just above multiples of 8 and 16, so both whole vectors and
// leftover tails occur. Lengths of 1 to 3 may be tail alone. The largest, 1037, sets the size of
// the inputs.
const int kLengths[] = {1, 2, 3, 7, 8, 15, 16, 17, 31, 33, 64, 65, 1000, 1037};

TEST(TargetLibCodePath, EveryDispatchedKernelGivesTheBaselineValuesOnEveryPath) {
    // Twice the longest length, because the complex kernels and the decimator of shorts read 2 * n
    // scalars.
    const PathInputs in(2 * 1037);
    for (const KernelCase& k : Kernels()) {
        SCOPED_TRACE(k.name);
        for (int n : kLengths) {
            // The path loop leaves a higher limit behind, so the baseline has to be selected again
            // before each reference run. The assertion makes sure it really is in force.
            ASSERT_EQ(TargetLibFIR::LimitCodePath(TargetLibFIR::PathBaseline), TargetLibFIR::PathBaseline);
            const Output want = k.run(in, n);
            for (int path : {TargetLibFIR::PathAvx2, TargetLibFIR::PathAvx512}) {
                // LimitCodePath returns the path actually in force. A different answer means the
                // requested one cannot be used, and comparing would only repeat another path.
                if (TargetLibFIR::LimitCodePath(path) != path) continue;  // not on this processor
                const Output got = k.run(in, n);
                // Equal sizes have to be established first, because the loop indexes both outputs
                // by the size of one.
                ASSERT_EQ(got.bytes.size(), want.bytes.size());
                for (std::size_t at = 0; at < got.bytes.size(); at += static_cast<std::size_t>(got.width)) {
                    ASSERT_TRUE(SameElement(&got.bytes[at], &want.bytes[at], got))
                        << "path " << path << ", length " << n << ", element " << at / got.width;
                }
            }
        }
    }
    // The limit outlasts this test, so it is raised to the highest path again for whatever runs
    // next.
    TargetLibFIR::LimitCodePath(TargetLibFIR::PathAvx512);
}

// x * y with each of the four products rounded on its own, then the
// difference and the sum: what every path must give.
template <typename C>
C ScalarProduct(C x, C y) {
    using P = decltype(C::re);
    // Volatile forces each product to be stored, and so rounded, before it is used. Without it the
    // compiler could contract a product and the sum into one fused operation, and the reference
    // would lose its meaning.
    volatile P rr = x.re * y.re, ii = x.im * y.im, ri = x.re * y.im, ir = x.im * y.re;
    return {rr - ii, ri + ir};
}

// run(x, y, d, n) on every path against x[k] * y[k], or x[k] * y[0] where
// the kernel takes one constant.
template <typename C, typename Run>
void ExpectScalarProducts(Run run, bool constant, const char* what) {
    using P = decltype(C::re);
    // Parts whose products round, so that a fused multiply-add would show.
    std::mt19937 rng(5);
    // The distribution follows the part type, so doubles receive full double precision values.
    // They stay within -1 to 1, which rules out overflow and NaN and lets plain equality work
    // below.
    std::uniform_real_distribution<P> u(-1, 1);
    const int n = 1037;
    std::vector<C> x(n), y(n), got(n);
    for (int k = 0; k < n; ++k) {
        x[k] = {u(rng), u(rng)};
        y[k] = {u(rng), u(rng)};
    }
    for (int path : {TargetLibFIR::PathBaseline, TargetLibFIR::PathAvx2, TargetLibFIR::PathAvx512}) {
        if (TargetLibFIR::LimitCodePath(path) != path) continue;
        run(x.data(), y.data(), got.data(), n);
        for (int k = 0; k < n; ++k) {
            // With a constant kernel the whole array is multiplied by y[0], and the other elements
            // of y are ignored.
            const C want = ScalarProduct(x[k], constant ? y[0] : y[k]);
            ASSERT_EQ(got[k].re, want.re) << what << " path " << path << " element " << k;
            ASSERT_EQ(got[k].im, want.im) << what << " path " << path << " element " << k;
        }
    }
    // As in the test above, the highest path is allowed again once the comparisons are done.
    TargetLibFIR::LimitCodePath(TargetLibFIR::PathAvx512);
}

TEST(TargetLibCodePath, ComplexProductsRoundEachProductOnItsOwnOnEveryPath) {
    ExpectScalarProducts<Cplx32>(
        [](const Cplx32* x, const Cplx32* y, Cplx32* d, int n) { TargetLib::Mul_32fc(x, y, d, n); }, false,
        "Mul_32fc");
    ExpectScalarProducts<Cplx64>(
        [](const Cplx64* x, const Cplx64* y, Cplx64* d, int n) { TargetLib::Mul_64fc(x, y, d, n); }, false,
        "Mul_64fc");
    ExpectScalarProducts<Cplx32>(
        [](const Cplx32* x, const Cplx32* y, Cplx32* d, int n) {
            // The in-place form needs x in the destination first. The copy is repeated for each
            // path, because d still holds the previous path's products.
            std::memcpy(static_cast<void*>(d), x, sizeof(Cplx32) * n);
            TargetLib::Mul_32fc_I(y, d, n);
        },
        false, "Mul_32fc_I");
    ExpectScalarProducts<Cplx32>(
        [](const Cplx32* x, const Cplx32* y, Cplx32* d, int n) {
            std::memcpy(static_cast<void*>(d), x, sizeof(Cplx32) * n);
            // Passing y[0] matches the flag true below, which makes the expected products use that
            // same element.
            TargetLib::MulC_32fc_I(y[0], d, n);
        },
        true, "MulC_32fc_I");
}

}  // namespace
}  // namespace DSPL
