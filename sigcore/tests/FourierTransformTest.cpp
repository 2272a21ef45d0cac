// FT, FFT and DFT against a naive double-precision DFT.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <thread>
#include <type_traits>
#include <vector>

#include "sigcore/dsp/DFT.h"
#include "sigcore/dsp/FFT.h"
#include "sigcore/dsp/FFTSetup.h"
#include "sigcore/dsp/FFTWorkBuffer.h"
#include "sigcore/dsp/FT.h"
#include "sigcore/infra/DSPLException.h"
#include "sigcore/infra/TargetLibFFT.h"
#include "sigcore/infra/TargetLibFIR.h"
#include "sigcore/tests/DspTestSupport.h"

namespace DSPL {

namespace {

using cd = std::complex<double>;

// One bin (or, with sign +1, one sample) of the unscaled transform of x;
// the twiddle index k*n is reduced modulo N first so that the angle is exact.
cd NaiveBin(const std::vector<cd>& x, long long k, int sign) {
    // Signed 64-bit indices keep k * i exact: at the largest length here, 65536, the product comes
    // close to 2^32, beyond a 32-bit int. An empty x skips the loop and returns 0, so the modulo
    // by n is not evaluated.
    const long long n = static_cast<long long>(x.size());
    cd sum = 0;
    for (long long i = 0; i < n; ++i) {
        // For n = 8, k = 3, i = 5 the product 15 reduces to 7, so a forward bin uses the angle -2
        // * pi * 7 / 8. Without the reduction the rounding error of the angle would grow with k *
        // i and spoil the reference at long lengths.
        const double angle = sign * 2.0 * std::numbers::pi * static_cast<double>((k * i) % n) / static_cast<double>(n);
        sum += x[static_cast<std::size_t>(i)] * cd(std::cos(angle), std::sin(angle));
    }
    return sum;
}

// The full spectrum that a real inverse transform reads from bins 0 .. N/2.
std::vector<cd> HermitianFromHalf(const std::vector<cd>& bins) {
    // At least one bin is required, because h[0] is read and written without a check on n.
    const std::size_t n = bins.size();
    std::vector<cd> h(n);
    // With n = 8 this copies bins 0 .. 4 and the last loop fills 5, 6, 7 from 3, 2, 1. With n = 7
    // it copies 0 .. 3 and fills 4, 5, 6 from 3, 2, 1.
    for (std::size_t k = 0; k <= n / 2; ++k) h[k] = bins[k];
    // Bin 0 is its own mirror image, so a spectrum that belongs to a real signal must have no
    // imaginary part there. The same holds for bin N/2, which exists as a bin of its own just for
    // even lengths.
    h[0] = h[0].real();
    if (n % 2 == 0) h[n / 2] = h[n / 2].real();
    for (std::size_t k = n / 2 + 1; k < n; ++k) h[k] = std::conj(h[n - k]);
    return h;
}

// The indices checked for length n: all of them up to 4,096, else a spread
// subset with both ends and the middle.
std::vector<int> CheckedIndices(int n) {
    std::vector<int> idx;
    if (n <= 4096) {
        for (int i = 0; i < n; ++i) idx.push_back(i);
    } else {
        // For n = 65536 this gives 8 indices and the stride below adds 66 more (3, 1000, 1997,
        // ...). The 74 naive sums of 65536 terms stay affordable, where the full set would need
        // 2^32 terms. The named indices stay inside the range because this branch runs for n above
        // 4096.
        for (int i : {0, 1, 2, n / 2 - 1, n / 2, n / 2 + 1, n - 2, n - 1}) idx.push_back(i);
        for (int i = 3; i < n; i += 997) idx.push_back(i);
    }
    return idx;
}

using DSPL::TestSupport::RandomSignal;

// std::norm is the squared magnitude of a complex number, not its length, so the sum is the
// signal's energy and the root turns it into the Euclidean norm that the tolerances are relative
// to.
double Norm(const std::vector<cd>& x) {
    double s = 0;
    for (const cd& v : x) s += std::norm(v);
    return std::sqrt(s);
}

// Factor that the flag puts on the forward direction. FftScaleInvByN and FftScaleNone both fall
// through to 1. For n = 4096, FftScaleFwdByN gives 1/4096 and FftScaleBySqrtN gives 1/64.
double ForwardScale(FftScaleFlag f, int n) {
    return f == FftScaleFwdByN ? 1.0 / n : (f == FftScaleBySqrtN ? 1.0 / std::sqrt(n) : 1.0);
}
// Mirror of ForwardScale: for the three scaling flags the two factors multiply to 1/n, which makes
// a forward and inverse pair reproduce its input. With FftScaleNone the product is 1 and the pair
// returns n times the input.
double InverseScale(FftScaleFlag f, int n) {
    return f == FftScaleInvByN ? 1.0 / n : (f == FftScaleBySqrtN ? 1.0 / std::sqrt(n) : 1.0);
}

// Converts between the test's double vectors and the SigCore vectors.
using DSPL::TestSupport::ToCplx;
// Drops the imaginary parts and narrows to the element type of VecR. That type is taken from v[0],
// with the reference removed so that the cast yields a value; the same template therefore serves
// the single and the double vectors.
template <typename VecR>
VecR ToRealVec(const std::vector<cd>& x) {
    VecR v(static_cast<int>(x.size()));
    for (int i = 0; i < v.GetSize(); ++i) v[i] = static_cast<std::remove_reference_t<decltype(v[0])>>(x[static_cast<std::size_t>(i)].real());
    return v;
}
using TestSupport::At;

struct FftCase {
    int length;
    int kind;  // TargetLibFFT::FFTKind
};

// The kind indexes the array directly, so the order of the names has to follow the numeric values
// 0 .. 3 of the kinds. googletest needs names that are unique and made of letters, digits and
// underscores: kind 1 with length 1021 becomes "Cplx32_1021".
std::string FftCaseName(const testing::TestParamInfo<FftCase>& info) {
    static const char* kinds[] = {"Real32", "Cplx32", "Real64", "Cplx64"};
    return std::string(kinds[info.param.kind]) + "_" + std::to_string(info.param.length);
}

// Each case fixes one length and one kind. The fixture hides the kind from the test body: Run
// picks the vector types and converts to and from double, and Tolerance picks the error bound for
// the precision.
class FTOracle : public testing::TestWithParam<FftCase> {
protected:
    // Relies on the numbering of the kinds: both double kinds come after both single ones, and
    // within each precision the real kind is the even number. A reordered enumeration would break
    // this, Real() and FftCaseName together.
    bool Double() const { return GetParam().kind >= TargetLibFFT::KindReal64; }
    bool Real() const { return GetParam().kind % 2 == 0; }
    // Allowed error per value, relative to the norm of the transformed data.
    double Tolerance(int n, double dataNorm) const {
        const double eps = Double() ? 1e-15 : 1.2e-7;
        // The logarithm lets the bound grow with the number of FFT stages. The + 1.0 keeps it
        // above zero for n = 1, and 1e-30 does so for data of norm zero. In single precision with
        // n = 4096 the factor is 4 * 1.2e-7 * 13, about 6.2e-6 of the norm.
        return 4.0 * eps * (std::log2(static_cast<double>(n)) + 1.0) * (dataNorm + 1e-30);
    }

    // Runs one transform of the case with flag f; result as doubles.
    std::vector<cd> Run(FT& ft, const std::vector<cd>& in, bool forward) {
        // The output vectors below start empty, so the size checks in the two collectors prove
        // that the transform sized its result itself.
        const int n = static_cast<int>(in.size());
        std::vector<cd> out(static_cast<std::size_t>(n));
        auto collectC = [&](const auto& v) {
            EXPECT_EQ(v.GetSize(), n);
            for (int i = 0; i < n; ++i) out[static_cast<std::size_t>(i)] = At(v, i);
        };
        // Storing a real value into a complex one sets the imaginary part to zero, so real inverse
        // results can be compared with the complex references by the same code.
        auto collectR = [&](const auto& v) {
            EXPECT_EQ(v.GetSize(), n);
            for (int i = 0; i < n; ++i) out[static_cast<std::size_t>(i)] = v[i];
        };
        switch (GetParam().kind) {
            case TargetLibFFT::KindCplx32: {
                VecCplx32 o;
                forward ? ft.Forward(o, ToCplx<VecCplx32>(in)) : ft.Inverse(o, ToCplx<VecCplx32>(in));
                collectC(o);
                break;
            }
            case TargetLibFFT::KindCplx64: {
                VecCplx64 o;
                forward ? ft.Forward(o, ToCplx<VecCplx64>(in)) : ft.Inverse(o, ToCplx<VecCplx64>(in));
                collectC(o);
                break;
            }
            case TargetLibFFT::KindReal32:
                // For the real kinds the direction changes the types: forward goes from real
                // samples to complex bins, inverse from complex bins to real samples. The complex
                // kinds use one type on both sides and need just a conditional call.
                if (forward) {
                    VecCplx32 o;
                    ft.Forward(o, ToRealVec<VecReal32>(in));
                    collectC(o);
                } else {
                    VecReal32 o;
                    ft.Inverse(o, ToCplx<VecCplx32>(in));
                    collectR(o);
                }
                break;
            // Stands for KindReal64, the one kind not named above.
            default:
                if (forward) {
                    VecCplx64 o;
                    ft.Forward(o, ToRealVec<VecReal64>(in));
                    collectC(o);
                } else {
                    VecReal64 o;
                    ft.Inverse(o, ToCplx<VecCplx64>(in));
                    collectR(o);
                }
                break;
        }
        return out;
    }
};

TEST_P(FTOracle, ForwardAndInverseMatchTheNaiveTransformForEveryScaleFlag) {
    const int n = GetParam().length;
    const std::vector<cd> signal = RandomSignal(n, Real(), 11u + static_cast<unsigned>(n));
    // The inverse of a real transform is fed an arbitrary spectrum: only bins
    // 0 .. N/2 may count.
    const std::vector<cd> spectrum = RandomSignal(n, false, 77u + static_cast<unsigned>(n));
    // The reference uses the completed Hermitian spectrum while Run below is given the raw one. If
    // the transform let an upper bin or the imaginary part of bin 0 influence its output, the two
    // would disagree.
    const std::vector<cd> readSpectrum = Real() ? HermitianFromHalf(spectrum) : spectrum;
    const std::vector<int> idx = CheckedIndices(n);
    // The references are unscaled and computed once, outside the flag loop, since each entry costs
    // n terms. The scale of the flag is multiplied in at the comparison.
    std::vector<cd> fwdRef, invRef;
    for (int k : idx) {
        // Sign -1 is the forward exponent, +1 the inverse; neither carries a factor of 1/n.
        fwdRef.push_back(NaiveBin(signal, k, -1));
        invRef.push_back(NaiveBin(readSpectrum, k, +1));
    }
    // The largest length is prepared without measuring, which keeps the
    // test quick; the other lengths run the default hint.
    const DSPLAlgorithm hint = n >= 65536 ? DSPLAlgNoHint : DSPLAlgAccurate;
    for (FftScaleFlag flag : {FftScaleFwdByN, FftScaleInvByN, FftScaleBySqrtN, FftScaleNone}) {
        FT ft(flag, hint);
        const std::vector<cd> fwd = Run(ft, signal, true);
        const std::vector<cd> inv = Run(ft, spectrum, false);
        const double fs = ForwardScale(flag, n), is = InverseScale(flag, n);
        // By Parseval's relation an unscaled transform has sqrt(n) times the norm of its input, 64
        // times for n = 4096. The bound is therefore relative to the output's norm, and
        // multiplying it by the scale keeps it equally strict for every flag.
        const double fwdTol = Tolerance(n, Norm(signal) * std::sqrt(n)) * fs;
        const double invTol = Tolerance(n, Norm(readSpectrum) * std::sqrt(n)) * is;
        for (std::size_t j = 0; j < idx.size(); ++j) {
            // The references are stored by position j in idx, the transform's results by bin
            // number k. The two differ once CheckedIndices returns a subset.
            const auto k = static_cast<std::size_t>(idx[j]);
            ASSERT_LE(std::abs(fwd[k] - fwdRef[j] * fs), fwdTol) << "flag " << flag << " forward bin " << k;
            ASSERT_LE(std::abs(inv[k] - invRef[j] * is), invTol) << "flag " << flag << " inverse sample " << k;
            if (Real()) {
                ASSERT_EQ(inv[k].imag(), 0.0);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, FTOracle,
                         testing::ValuesIn([] {
                             std::vector<FftCase> cases;
                             // Eight lengths by four kinds give 32 cases. They cover the trivial
                             // length 1, small primes, the large prime 1021 and powers of two;
                             // 65536 also takes the subset branch of CheckedIndices and the hint
                             // that skips measuring.
                             for (int n : {1, 2, 3, 7, 8, 1021, 4096, 65536})
                                 for (int kind = 0; kind < 4; ++kind) cases.push_back({n, kind});
                             return cases;
                         }()),
                         FftCaseName);

TEST(FT, RealForwardSpectrumIsConjugateSymmetric) {
    // Length 8 has a middle bin that must be real, while the odd lengths 7 and 1021 have none.
    for (int n : {8, 7, 1021}) {
        FT ft;
        VecCplx32 out;
        ft.Forward(out, ToRealVec<VecReal32>(RandomSignal(n, true, 5)));
        ASSERT_EQ(out.GetSize(), n);
        // Exact comparison is intended: the first bin of a real signal is a plain sum of real
        // samples, so its imaginary part has to be zero and not merely small.
        EXPECT_EQ(out[0].im, 0.0f);
        if (n % 2 == 0) {
            EXPECT_EQ(out[n / 2].im, 0.0f);
        }
        // Starts at 1 because bin 0 would pair with index n, past the end. For n = 7 the pairs are
        // 1-6, 2-5 and 3-4, each met from both sides. Equality is exact, so the two halves must
        // agree bit for bit apart from the sign.
        for (int k = 1; k < n; ++k) {
            ASSERT_EQ(out[n - k].re, out[k].re) << n << " bin " << k;
            ASSERT_EQ(out[n - k].im, -out[k].im) << n << " bin " << k;
        }
    }
}

// The full spectrum of a real block comes from the transform of half the
// length and one pass over its bins: lengths around that pass's vector blocks
// and its middle bin (N/4), in both precisions, on every code path the
// machine has, against the naive transform; every path gives the same bits,
// and the lower half alone (single precision) the same bits as the full
// spectrum's, writing nothing past bin N/2.
TEST(FT, RealForwardFullSpectrumOnEveryCodePath) {
    // The lengths are all even, as a transform of half the length requires. Some are multiples of
    // 4 and so have a bin exactly at N/4, for example 12 with bin 3; others such as 14 do not.
    const int lengths[] = {4, 6, 10, 12, 14, 16, 18, 20, 30, 34, 36, 38, 62, 66, 100, 130, 1026, 8192};
    for (const int n : lengths) {
        SCOPED_TRACE(n);
        const std::vector<cd> x = RandomSignal(n, true, 30u + static_cast<unsigned>(n));
        const VecReal32 x32 = ToRealVec<VecReal32>(x);
        const VecReal64 x64 = ToRealVec<VecReal64>(x);
        double norm = 0;
        for (const cd& v : x) norm += std::norm(v);
        // norm still holds the energy here, so sqrt(norm * n) equals the signal's norm times
        // sqrt(n), the same bound that FTOracle uses for an unscaled forward transform.
        const double tol32 = 4.0 * 1.2e-7 * (std::log2(n) + 1.0) * std::sqrt(norm * n);
        const double tol64 = 4.0 * 1e-15 * (std::log2(n) + 1.0) * std::sqrt(norm * n);
        VecCplx32 first32;
        VecCplx64 first64;
        for (int path : {TargetLibFIR::PathAvx512, TargetLibFIR::PathAvx2, TargetLibFIR::PathBaseline}) {
            // The call sets the limit and returns the path actually in force, so a different
            // return value means that the requested one cannot run here. The setting outlasts this
            // loop and is put back at the end of the test.
            if (TargetLibFIR::LimitCodePath(path) != path) continue;  // not on this processor
            FT ft;
            VecCplx32 s32;
            VecCplx64 s64;
            ft.Forward(s32, x32);
            ft.Forward(s64, x64);
            ASSERT_EQ(s32.GetSize(), n);
            ASSERT_EQ(s64.GetSize(), n);
            for (int k = 0; k < n; ++k) {
                const cd want = NaiveBin(x, k, -1);
                ASSERT_LE(std::abs(At(s32, k) - want), tol32) << "path " << path << " bin " << k;
                ASSERT_LE(std::abs(At(s64, k) - want), tol64) << "path " << path << " bin " << k;
                // The modulo maps bin 0 onto itself instead of onto index n. For n = 6, bin 2 is
                // checked against 4, while bins 0 and 3 are their own partners and must have a
                // zero imaginary part.
                ASSERT_EQ(s32[(n - k) % n].re, s32[k].re) << k;
                ASSERT_EQ(s32[(n - k) % n].im, k == 0 || 2 * k == n ? 0.0f : -s32[k].im) << k;
            }
            // FftScaleNone matches the FT object above, whose default flag leaves the forward
            // direction unscaled. With another flag the bitwise comparison of the lower half could
            // not hold.
            const FFTSetup setup(TargetLibFFT::KindReal32, n, FftScaleNone, DSPLAlgAccurate);
            FFTWorkBuffer work;
            // The setup takes its scratch memory from the caller, so the buffer has to be reserved
            // to WorkBytes() before its address is passed on.
            work.Reserve(setup.WorkBytes());
            const Cplx32 guard{-7.5f, 3.25f};
            // Bins 0 .. n/2 are n/2 + 1 values, which leaves two guard elements behind them. For n
            // = 4 the bins are 0 .. 2 and the guards sit at 3 and 4. Both guard numbers are exact
            // in float, so the later equality checks need no tolerance.
            VecCplx32 lower(n / 2 + 3);
            lower.Set(guard, 0);
            setup.RealForwardLower(x32.GetPtr(0), lower.GetPtr(0), work.Data());
            for (int k = 0; k <= n / 2; ++k) {
                ASSERT_EQ(lower[k].re, s32[k].re) << "path " << path << " lower bin " << k;
                ASSERT_EQ(lower[k].im, s32[k].im) << "path " << path << " lower bin " << k;
            }
            for (int k = n / 2 + 1; k < lower.GetSize(); ++k) {
                ASSERT_EQ(lower[k].re, guard.re) << "written past the lower half: " << k;
                ASSERT_EQ(lower[k].im, guard.im) << "written past the lower half: " << k;
            }
            // An empty vector marks the first path that runs. Its result becomes the reference, so
            // the first comparison is with itself and the later paths are held to the same bits.
            if (first32.GetSize() == 0) {
                first32 = s32;
                first64 = s64;
            }
            for (int k = 0; k < n; ++k) {
                ASSERT_EQ(s32[k].re, first32[k].re) << "path " << path << " bin " << k;
                ASSERT_EQ(s32[k].im, first32[k].im) << "path " << path << " bin " << k;
                ASSERT_EQ(s64[k].re, first64[k].re) << "path " << path << " bin " << k;
                ASSERT_EQ(s64[k].im, first64[k].im) << "path " << path << " bin " << k;
            }
        }
    }
    // Undoes the limit left by the last iteration, PathBaseline, which would otherwise stay in
    // force for tests that run later in the process.
    TargetLibFIR::LimitCodePath(TargetLibFIR::PathAvx512);
}

TEST(FT, RealInverseIgnoresTheUpperHalfOfItsInput) {
    FT ft;
    VecCplx32 spectrum = ToCplx<VecCplx32>(RandomSignal(8, false, 3));
    VecReal32 a, b;
    ft.Inverse(a, spectrum);
    // For length 8 the bins read are 0 .. 4. This overwrites 5 .. 7, and the next two lines change
    // the imaginary parts of bins 0 and 4, which a real signal cannot have. The output must stay
    // the same to the last bit.
    for (int k = 5; k < 8; ++k) spectrum[k] = {100.0f + k, -50.0f};
    spectrum[0].im = 9.0f;
    spectrum[4].im = -9.0f;
    ft.Inverse(b, spectrum);
    ASSERT_EQ(b.GetSize(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(a[i], b[i]) << i;
}

TEST(FT, InverseOfForwardGivesTheSignalBackWithTheDefaultFlag) {
    FT ft;
    // One object serves all lengths, kinds and directions, so the round trip also exercises the
    // choice of the right cached set-up. The inverse divides by N; without that, length 4096 would
    // come back 4096 times too large.
    for (int n : {1, 7, 1021, 4096}) {
        const VecCplx64 x = ToCplx<VecCplx64>(RandomSignal(n, false, 9));
        VecCplx64 spectrum, back;
        ft.Forward(spectrum, x);
        ft.Inverse(back, spectrum);
        for (int i = 0; i < n; ++i) ASSERT_LT(std::abs(At(back, i) - At(x, i)), 1e-12) << n << " " << i;
        const VecReal32 r = ToRealVec<VecReal32>(RandomSignal(n, true, 10));
        VecCplx32 rs;
        VecReal32 rb;
        ft.Forward(rs, r);
        ft.Inverse(rb, rs);
        for (int i = 0; i < n; ++i) ASSERT_NEAR(rb[i], r[i], 2e-6) << n << " " << i;
    }
}

TEST(FT, CacheHoldsOneEntryPerKindAndLengthAndTheLargestWorkBuffer) {
    FT ft;
    EXPECT_EQ(ft.GetCacheEntryCount(), 0);
    EXPECT_EQ(ft.GetWorkBufferSize(), 0);
    VecCplx32 out;
    ft.Forward(out, VecCplx32(100));
    ft.Forward(out, VecCplx32(200));
    // The direction is not part of the cache key: the inverse of length 100 uses the entry that
    // the forward call made, and the count stays at 2.
    ft.Inverse(out, VecCplx32(100));
    EXPECT_EQ(ft.GetCacheEntryCount(), 2);
    int spec = 0, init = 0, work100 = 0, work200 = 0;
    ASSERT_TRUE(TargetLibFFT::DFTGetSize(TargetLibFFT::KindCplx32, 100, 2, 2, &spec, &init, &work100));
    ASSERT_TRUE(TargetLibFFT::DFTGetSize(TargetLibFFT::KindCplx32, 200, 2, 2, &spec, &init, &work200));
    // The buffer is shared by the entries, so its size is the maximum of their needs and not the
    // sum.
    EXPECT_EQ(ft.GetWorkBufferSize(), std::max(work100, work200));
    // A real transform of a cached length is a set-up of its own.
    ft.Forward(out, VecReal32(100));
    EXPECT_EQ(ft.GetCacheEntryCount(), 3);
    // So is the same length in double precision.
    VecCplx64 out64;
    ft.Forward(out64, VecCplx64(100));
    EXPECT_EQ(ft.GetCacheEntryCount(), 4);
    // Repeating a known kind and length must not add an entry.
    ft.Forward(out64, VecCplx64(100));
    EXPECT_EQ(ft.GetCacheEntryCount(), 4);
    // A copy starts with a cache of its own.
    FT copy(ft);
    EXPECT_EQ(copy.GetCacheEntryCount(), 0);
}

TEST(FT, MisalignedWindowsAndInPlaceCallsGiveTheSameResult) {
    FT ft;
    const int n = 1024;
    const VecCplx32 x = ToCplx<VecCplx32>(RandomSignal(n, false, 21));
    VecCplx32 reference;
    ft.Forward(reference, x);

    // One spare element lets the data start at index 1. shiftedOut gets the same oversized start,
    // so the call also has to bring the output down to n.
    VecCplx32 shiftedIn(n + 1), shiftedOut(n + 1);
    for (int i = 0; i < n; ++i) shiftedIn[i + 1] = x[i];
    shiftedIn.Trim(1, -1);  // a window one element past the aligned buffer start
    ft.Forward(shiftedOut, shiftedIn);
    // A copy, because the in-place call overwrites its input and x is still the source of the
    // shifted data's reference.
    VecCplx32 inPlace(x);
    ft.Forward(inPlace, inPlace);
    shiftedIn.Trim(0, -1);
    // Overwrites shiftedIn, so it has to come after the out-of-place call that read the same
    // window.
    ft.Forward(shiftedIn, shiftedIn);
    for (int i = 0; i < n; ++i) {
        // Staged and in-place calls may run another algorithm of the
        // backend, so the last bits may differ.
        ASSERT_LT(std::abs(At(shiftedOut, i) - At(reference, i)), 1e-3) << i;
        ASSERT_LT(std::abs(At(inPlace, i) - At(reference, i)), 1e-3) << i;
        ASSERT_LT(std::abs(At(shiftedIn, i) - At(reference, i)), 1e-3) << i;
    }

    // The real pair through misaligned windows.
    const VecReal64 r = ToRealVec<VecReal64>(RandomSignal(n, true, 22));
    VecCplx64 rSpec;
    ft.Forward(rSpec, r);
    VecReal64 rShifted(n + 1);
    for (int i = 0; i < n; ++i) rShifted[i + 1] = r[i];
    rShifted.Trim(1, -1);
    VecCplx64 rSpecShifted;
    ft.Forward(rSpecShifted, rShifted);
    VecReal64 back(n + 1);
    back.Trim(1, -1);
    ft.Inverse(back, rSpecShifted);  // resized: the window returns to the buffer start
    for (int i = 0; i < n; ++i) {
        ASSERT_LT(std::abs(At(rSpecShifted, i) - At(rSpec, i)), 1e-10) << i;
        ASSERT_NEAR(back[i], r[i], 1e-12) << i;
    }
}

TEST(FT, EmptyInputGivesEmptyOutputAndARefusedFlagThrows) {
    FT ft;
    // Starts with four elements so that the size of 0 afterwards shows that the call emptied the
    // output.
    VecCplx32 out(4);
    ft.Forward(out, VecCplx32());
    EXPECT_EQ(out.GetSize(), 0);
    EXPECT_EQ(ft.GetCacheEntryCount(), 0);

    // The constructor takes the value without complaint; the refusal comes with the first
    // transform. No cache entry may remain from the failed set-up.
    FT bad(static_cast<FftScaleFlag>(3), DSPLAlgAccurate);
    try {
        bad.Forward(out, VecCplx32(8));
        FAIL() << "a scale flag of 3 was accepted";
    } catch (const DSPLException& e) {
        EXPECT_EQ(e.GetErrorCode(), DSPL_ERR_INVALID_PARAMETER);
    }
    EXPECT_EQ(bad.GetCacheEntryCount(), 0);
}

TEST(FT, ObjectsOnSeveralThreadsShareTheSetUpsSafely) {
    const int n = 4096;
    const VecCplx32 x = ToCplx<VecCplx32>(RandomSignal(n, false, 31));
    VecCplx32 reference;
    // The reference is computed before the threads start, so they share it and x for reading
    // alone.
    FT().Forward(reference, x);
    // One counter per thread: distinct vector elements can be written concurrently without a lock.
    // They are read after the joins, which also keeps the googletest checks on the main thread.
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop variable moves on while the thread is still
        // running.
        threads.emplace_back([&, t] {
            FT ft;  // each thread its own object; the plans behind them are shared
            VecCplx32 out;
            for (int round = 0; round < 20; ++round) {
                ft.Forward(out, x);
                for (int i = 0; i < n; ++i) mismatches[static_cast<std::size_t>(t)] += out[i].re != reference[i].re;
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int m : mismatches) EXPECT_EQ(m, 0);
}

TEST(FFT, FixedLengthTransformsInBothPrecisions) {
    const std::vector<cd> x = RandomSignal(8, false, 41);
    // The first argument is the order, not the length: order 3 gives 2^3 = 8 points.
    FFT single(3, false);
    EXPECT_EQ(single.GetLength(), 8);
    VecCplx32 out;
    single.Forward(out, ToCplx<VecCplx32>(x));
    ASSERT_EQ(out.GetSize(), 8);
    for (int k = 0; k < 8; ++k) EXPECT_LT(std::abs(At(out, k) - NaiveBin(x, k, -1)), 1e-5) << k;

    // Flag 8: neither direction scaled; double precision, in place.
    FFT unscaled(3, FftScaleNone, DSPLAlgFast, true);
    VecCplx64 data = ToCplx<VecCplx64>(x);
    unscaled.Forward(data);
    for (int k = 0; k < 8; ++k) EXPECT_LT(std::abs(At(data, k) - NaiveBin(x, k, -1)), 1e-13) << k;
    // Neither direction scales, so forward followed by inverse returns 8 times the input, which
    // the next line expects.
    unscaled.Inverse(data);
    for (int i = 0; i < 8; ++i) EXPECT_LT(std::abs(At(data, i) - 8.0 * x[static_cast<std::size_t>(i)]), 1e-13) << i;

    // Default flag: the inverse divides by N.
    FFT big(16, true);
    VecCplx64 y = ToCplx<VecCplx64>(RandomSignal(65536, false, 42)), spectrum, back;
    big.Forward(spectrum, y);
    big.Inverse(back, spectrum);
    // The stride of 101 checks 649 of the 65536 samples.
    for (int i = 0; i < 65536; i += 101) ASSERT_LT(std::abs(At(back, i) - At(y, i)), 1e-12) << i;
}

TEST(FFT, RefusesWrongPrecisionWrongSizeAndBadOrders) {
    const auto expectRefused = [](auto&& call) { TestSupport::ExpectInvalidParameter(call); };
    FFT single(4, false);
    VecCplx64 d64(16);
    VecCplx32 d32(15), out;
    // The length of 16 is right for order 4, so the precision alone is the reason for the refusal.
    expectRefused([&] { single.Forward(d64); });
    expectRefused([&] { single.Forward(out, d32); });  // would read past a 15-sample input
    // Orders below zero have no length, and 2^31 is one more than a 32-bit int can hold.
    expectRefused([] { FFT(-1, false); });
    expectRefused([] { FFT(31, false); });
    // Unlike FT, which reports a bad flag at its first transform, FFT refuses it in the
    // constructor, because its length is known there.
    expectRefused([] { FFT(3, static_cast<FftScaleFlag>(0), DSPLAlgAccurate, false); });
    expectRefused([] { DFT(0); });
}

TEST(DFT, InPlaceEqualsTheCachedTransformOfAnyLength) {
    for (int n : {5, 1021}) {
        const VecCplx32 x = ToCplx<VecCplx32>(RandomSignal(n, false, 51));
        DFT dft(n);
        // data is a copy since the in-place call replaces it with the spectrum, which is then the
        // input of the inverse below.
        VecCplx32 data(x), viaFT;
        dft.Forward(data);
        FT().Forward(viaFT, x);
        for (int k = 0; k < n; ++k) ASSERT_LT(std::abs(At(data, k) - At(viaFT, k)), 1e-3) << k;
        VecCplx32 back;
        dft.Inverse(back, data);
        for (int i = 0; i < n; ++i) ASSERT_LT(std::abs(At(back, i) - At(x, i)), 1e-5) << i;
        // The copied object must transform by itself with the same length and scaling as its
        // source.
        DFT copy(dft);
        VecCplx32 again;
        copy.Forward(again, x);
        for (int k = 0; k < n; ++k) ASSERT_LT(std::abs(At(again, k) - At(viaFT, k)), 1e-3) << k;
    }
}

}  // namespace
}  // namespace DSPL
