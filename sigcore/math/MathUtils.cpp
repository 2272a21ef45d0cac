/*
 * Applies the array primitives of TargetLib to vectors and scalars, with small templates holding
 * the steps that the overloads share. A typical two-vector form notes the source pointer and size,
 * resizes the destination and runs the primitive; many scalar forms are the same primitive with
 * length 1. In-place forms come in two kinds: MapInPlace writes over the current window, while
 * ToBufferStart resizes first and puts the results where the window then begins. The logarithms
 * add guards for zero, and the integer functions, remainders, signs and Bessel functions do
 * without TargetLib.
 */
#include "sigcore/math/MathUtils.h"

#include <cmath>

#include "sigcore/infra/TargetLib.h"
#include "sigcore/infra/VecCplx32.h"
#include "sigcore/infra/VecCplx64.h"
#include "sigcore/infra/VecInt32.h"
#include "sigcore/infra/VecPrimitives.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"
#include "sigcore/infra/VecUtils.h"

namespace DSPL {

namespace {

using TL = TargetLib;

// dst resized to src's size, then dst[i] = f(src[i]) by prim.
template <typename D, typename S, typename DT, typename ST>
void Map(D& dst, const S& src, void (*prim)(const ST*, DT*, int)) {
    // Source pointer and size are read before the resize because dst may be src, whose window
    // Resize can move. The destination pointer is fetched only afterwards, since the resize may
    // change it.
    const ST* s = src.GetPtr(0);
    const int n = src.GetSize();
    dst.Resize(n);
    prim(s, dst.GetPtr(0), n);
}

// v[i] = f(v[i]) over the window, which stays where it is.
template <typename V, typename T>
void MapInPlace(V& v, void (*prim)(const T*, T*, int)) {
    prim(v.GetPtr(0), v.GetPtr(0), v.GetSize());
}

// The rounding primitives over a complex window taken as 2n interleaved reals.
template <typename V, typename T>
void MapParts(V& v, void (*prim)(const T*, T*, int)) {
    // Each complex element is two adjacent reals, real part first, so each part is rounded by
    // itself: Floor turns 1.5 - 0.5j into 1 - 1j. The doubled count must fit in an int.
    T* p = reinterpret_cast<T*>(v.GetPtr(0));
    prim(p, p, 2 * v.GetSize());
}

// One element through an array primitive.
template <typename T, typename R = T>
R One(void (*prim)(const T*, R*, int), T x) {
    // R is deduced from the primitive and differs from T where the kind of number changes: a
    // magnitude takes complex to real, a phasor takes real to complex.
    R r{};
    prim(&x, &r, 1);
    return r;
}

// In place with the results at the buffer start: a trimmed window is read
// from a copy, so that source and destination never partly overlap.
template <typename V, typename Apply>
void ToBufferStart(V& v, Apply apply) {
    const int n = v.GetSize();
    const auto* before = v.GetPtr(0);
    v.Resize(n);
    // An unchanged pointer means the window already began where Resize puts it, so source and
    // destination coincide exactly and no copy is needed.
    if (v.GetPtr(0) == before) {
        apply(v.GetPtr(0), v.GetPtr(0), n);
        return;
    }
    // A window of 5 elements that began at buffer index 2 would be read from 2 to 6 and written
    // from 0 to 4, so later inputs could be overwritten before use. The copy reads through the old
    // pointer, which relies on Resize(n) to the same size keeping the storage and its contents.
    V copy(n);
    Detail::VecPrimitives<V>::Copy(before, copy.GetPtr(0), n);
    apply(copy.GetPtr(0), v.GetPtr(0), n);
}

// dst = src (resized), the guard added when asked, then the log in place.
template <typename V, typename T>
void LogVector(V& dst, const V& src, MathUtils::Log0CheckType check, void (*addC)(T, T*, int),
               void (*log)(const T*, T*, int)) {
    // The in-place overloads pass one vector as both arguments; they skip the copy and the resize,
    // so the window stays where it is.
    if (&dst != &src) {
        const T* s = src.GetPtr(0);
        const int n = src.GetSize();
        dst.Resize(n);
        Detail::VecPrimitives<V>::Copy(s, dst.GetPtr(0), n);
    }
    // The guard is added to every element, not just to zeros, so it also shifts positive inputs
    // slightly. Negative elements get no special value here and go to the log primitive, unlike in
    // GuardedLog.
    if (check == MathUtils::Log0CheckOn) addC(static_cast<T>(MathUtils::LOG_GUARD), dst.GetPtr(0), dst.GetSize());
    log(dst.GetPtr(0), dst.GetPtr(0), dst.GetSize());
}

// Scalar logarithm with the guards: -999 for x < 0, 0 replaced by the guard.
double GuardedLog(double x, void (*log)(const double*, double*, int)) {
    if (x < 0.0) return MathUtils::LOG_NEGATIVE;
    // The guard replaces an exact zero, so positive inputs reach the log unchanged. A NaN fails
    // both tests and is passed on as it is.
    if (x == 0.0) x = MathUtils::LOG_GUARD;
    return One(log, x);
}

template <typename V, typename T, typename Fn>
void RampThen(V& dst, int n, T step, T phase, void (*slope)(T*, int, T, T), Fn fn) {
    if (n < 0) n = 0;
    V ramp(n);
    slope(ramp.GetPtr(0), n, phase, step);
    Map(dst, ramp, fn);
}

// Copies from index to the end: 5 elements and index 2 give 3. An index at or past the end leaves
// dst empty, and the pointer formed from it is not read.
template <typename V>
void CopyTail(V& dst, const V& src, int index) {
    const int count = src.GetSize() - index;
    const auto* s = src.GetPtr(index);
    dst.Resize(count > 0 ? count : 0);
    if (count > 0) Detail::VecPrimitives<V>::Copy(s, dst.GetPtr(0), count);
}

// Writes into dst as it stands, without a resize, so the caller must already have room for
// dstIndex + count elements. A count of -1 means up to the end of src; a count of 0 or another
// negative one copies nothing.
template <typename V>
void CopyRanged(V& dst, int dstIndex, int count, const V& src, int srcIndex) {
    if (count == -1) count = src.GetSize() - srcIndex;
    if (count > 0) Detail::VecPrimitives<V>::Copy(src.GetPtr(srcIndex), dst.GetPtr(dstIndex), count);
}

template <typename V, typename T>
void DiffOf(V& dst, const V& src, void (*sub)(const T*, T*, int)) {
    const int n = src.GetSize();
    const T* s = src.GetPtr(0);
    dst.Resize(n);
    if (n <= 0) return;
    Detail::VecPrimitives<V>::Copy(s, dst.GetPtr(0), n);
    // The trim moves the start of dst by one, so dst[i] now holds src[i + 1] and the primitive
    // combines it with src[i]. For 1, 4, 9 it receives 4, 9 in dst against 1, 4 from src. The
    // result has n - 1 elements, none for a single input, and its window begins one element into
    // the buffer.
    dst.Trim(1, -1);
    sub(src.GetPtr(0), dst.GetPtr(0), n - 1);
}

// The length comes from a, so b must hold at least as many elements.
template <typename V>
void Pairs(V& dst, const V& a, const V& b, bool larger) {
    const int n = a.GetSize();
    dst.Resize(n);
    for (int i = 0; i < n; ++i) {
        const auto x = a[i];
        const auto y = b[i];
        // Both comparisons are strict and false for NaN, so a tie or a NaN on either side keeps
        // the element of a: 3 against NaN gives 3, NaN against 3 gives NaN.
        dst[i] = (larger ? (y > x) : (x > y)) ? y : x;
    }
}

// Orders 0 and 1 go to the C library's dedicated functions, other orders to its general one.
double J(int order, double x) {
    if (order == 0) return ::j0(x);
    if (order == 1) return ::j1(x);
    return ::jn(order, x);
}

// Same split as in J. Bessel functions of the second kind diverge at 0 and are real only for x >
// 0, so callers should keep x positive.
double Y(int order, double x) {
    if (order == 0) return ::y0(x);
    if (order == 1) return ::y1(x);
    return ::yn(order, x);
}

}  // namespace

// ---- absolute value and magnitude ---------------------------------------------
void MathUtils::Abs(VecInt32& dst, const VecInt32& src) { Map(dst, src, &TL::Abs_32s); }
void MathUtils::Abs(VecReal32& dst, const VecReal32& src) { Map(dst, src, &TL::Abs_32f); }
void MathUtils::Abs(VecReal64& dst, const VecReal64& src) { Map(dst, src, &TL::Abs_64f); }
void MathUtils::Abs(VecReal32& v) { MapInPlace(v, &TL::Abs_32f); }
void MathUtils::Abs(VecReal64& v) { MapInPlace(v, &TL::Abs_64f); }
float MathUtils::Abs(float x) { return One(&TL::Abs_32f, x); }
double MathUtils::Abs(double x) { return One(&TL::Abs_64f, x); }
// Complex in, real out: Map takes separate element types for source and destination, so the same
// steps serve here.
void MathUtils::Abs(VecReal32& dst, const VecCplx32& src) { Map(dst, src, &TL::Mag_32fc); }
void MathUtils::Abs(VecReal64& dst, const VecCplx64& src) { Map(dst, src, &TL::Mag_64fc); }
float MathUtils::Abs(Cplx32 z) { return One(&TL::Mag_32fc, z); }
double MathUtils::Abs(Cplx64 z) { return One(&TL::Mag_64fc, z); }

// ---- squares and roots ------------------------------------------------------------
void MathUtils::Sqr(VecReal32& dst, const VecReal32& src) { Map(dst, src, &TL::Sqr_32f); }
void MathUtils::Sqr(VecReal64& dst, const VecReal64& src) { Map(dst, src, &TL::Sqr_64f); }
void MathUtils::Sqr(VecCplx32& dst, const VecCplx32& src) { Map(dst, src, &TL::Sqr_32fc); }
void MathUtils::Sqr(VecCplx64& dst, const VecCplx64& src) { Map(dst, src, &TL::Sqr_64fc); }
void MathUtils::Sqr(VecReal32& v) { MapInPlace(v, &TL::Sqr_32f); }
void MathUtils::Sqr(VecReal64& v) { MapInPlace(v, &TL::Sqr_64f); }
void MathUtils::Sqr(VecCplx32& v) { MapInPlace(v, &TL::Sqr_32fc); }
void MathUtils::Sqr(VecCplx64& v) { MapInPlace(v, &TL::Sqr_64fc); }
double MathUtils::Sqr(double x) { return One(&TL::Sqr_64f, x); }
void MathUtils::Sqrt(VecReal32& dst, const VecReal32& src) { Map(dst, src, &TL::Sqrt_32f); }
void MathUtils::Sqrt(VecReal64& dst, const VecReal64& src) { Map(dst, src, &TL::Sqrt_64f); }
void MathUtils::Sqrt(VecCplx32& dst, const VecCplx32& src) { Map(dst, src, &TL::Sqrt_32fc); }
void MathUtils::Sqrt(VecCplx64& dst, const VecCplx64& src) { Map(dst, src, &TL::Sqrt_64fc); }
void MathUtils::Sqrt(VecReal32& v) { MapInPlace(v, &TL::Sqrt_32f); }
void MathUtils::Sqrt(VecReal64& v) { MapInPlace(v, &TL::Sqrt_64f); }
void MathUtils::Sqrt(VecCplx32& v) { MapInPlace(v, &TL::Sqrt_32fc); }
void MathUtils::Sqrt(VecCplx64& v) { MapInPlace(v, &TL::Sqrt_64fc); }
double MathUtils::Sqrt(double x) { return One(&TL::Sqrt_64f, x); }

// ---- rounding ---------------------------------------------------------------------------
#define SIGCORE_ROUNDING(NAME)                                                               \
    void MathUtils::NAME(float* p, int n) { TL::NAME##_32f(p, p, n); }                       \
    void MathUtils::NAME(double* p, int n) { TL::NAME##_64f(p, p, n); }                      \
    float MathUtils::NAME(float x) { return One(&TL::NAME##_32f, x); }                       \
    double MathUtils::NAME(double x) { return One(&TL::NAME##_64f, x); }                     \
    void MathUtils::NAME(VecReal32& v) { MapInPlace(v, &TL::NAME##_32f); }                   \
    void MathUtils::NAME(VecReal64& v) { MapInPlace(v, &TL::NAME##_64f); }                   \
    void MathUtils::NAME(VecCplx32& v) { MapParts(v, &TL::NAME##_32f); }                     \
    void MathUtils::NAME(VecCplx64& v) { MapParts(v, &TL::NAME##_64f); }
// Each use defines eight overloads, in float and double, for a raw array, a scalar, a real vector
// and a complex vector. The name is pasted into that of the primitive (Round gives Round_32f and
// Round_64f), so a further function needs both primitives in TargetLib. The array and vector
// overloads overwrite their input.
SIGCORE_ROUNDING(Round)
SIGCORE_ROUNDING(Trunc)
SIGCORE_ROUNDING(Floor)
SIGCORE_ROUNDING(Ceil)
#undef SIGCORE_ROUNDING

// ---- trigonometry -----------------------------------------------------------------------
void MathUtils::Cos(VecReal32& dst, const VecReal32& src) { Map(dst, src, &TL::Cos_32f); }
void MathUtils::Cos(VecReal64& dst, const VecReal64& src) { Map(dst, src, &TL::Cos_64f); }
double MathUtils::Cos(double x) { return One(&TL::Cos_64f, x); }
void MathUtils::Sin(VecReal32& dst, const VecReal32& src) { Map(dst, src, &TL::Sin_32f); }
void MathUtils::Sin(VecReal64& dst, const VecReal64& src) { Map(dst, src, &TL::Sin_64f); }
double MathUtils::Sin(double x) { return One(&TL::Sin_64f, x); }
// Step and phase are rounded to float before the ramp is built, so an error in step counts i times
// at element i, a thousandfold at i = 1000. The VecReal64 form keeps both in double.
void MathUtils::Cos(VecReal32& dst, int n, double step, double phase) {
    RampThen<VecReal32, float>(dst, n, static_cast<float>(step), static_cast<float>(phase), &TL::VectorSlope_32f,
                               &TL::Cos_32f);
}
void MathUtils::Cos(VecReal64& dst, int n, double step, double phase) {
    RampThen<VecReal64, double>(dst, n, step, phase, &TL::VectorSlope_64f, &TL::Cos_64f);
}
void MathUtils::Sin(VecReal32& dst, int n, double step, double phase) {
    RampThen<VecReal32, float>(dst, n, static_cast<float>(step), static_cast<float>(phase), &TL::VectorSlope_32f,
                               &TL::Sin_32f);
}
void MathUtils::Sin(VecReal64& dst, int n, double step, double phase) {
    RampThen<VecReal64, double>(dst, n, step, phase, &TL::VectorSlope_64f, &TL::Sin_64f);
}
void MathUtils::Atan(VecReal32& dst, const VecReal32& src) { Map(dst, src, &TL::Atan_32f); }
void MathUtils::Atan(VecReal64& dst, const VecReal64& src) { Map(dst, src, &TL::Atan_64f); }
double MathUtils::Atan(double x) { return One(&TL::Atan_64f, x); }
void MathUtils::Atan2(VecReal32& dst, const VecReal32& y, const VecReal32& x) {
    // Both pointers are taken before the resize, as dst may be one of the inputs. The length comes
    // from y, so x must be at least as long.
    const float* py = y.GetPtr(0);
    const float* px = x.GetPtr(0);
    dst.Resize(y.GetSize());
    TL::Atan2_32f(py, px, dst.GetPtr(0), dst.GetSize());
}
void MathUtils::Atan2(VecReal64& dst, const VecReal64& y, const VecReal64& x) {
    const double* py = y.GetPtr(0);
    const double* px = x.GetPtr(0);
    dst.Resize(y.GetSize());
    TL::Atan2_64f(py, px, dst.GetPtr(0), dst.GetSize());
}
double MathUtils::Atan2(double y, double x) {
    // One handles primitives with a single input, so the two-input call is written out here with
    // length 1.
    double r = 0.0;
    TL::Atan2_64f(&y, &x, &r, 1);
    return r;
}

// ---- unit phasors -------------------------------------------------------------------------
void MathUtils::Expj(VecCplx32& dst, const VecReal32& phase) { Map(dst, phase, &TL::Expj_32f); }
void MathUtils::Expj(VecCplx64& dst, const VecReal64& phase) { Map(dst, phase, &TL::Expj_64f); }
Cplx32 MathUtils::Expj(float phase) { return One(&TL::Expj_32f, phase); }
Cplx64 MathUtils::Expj(double phase) { return One(&TL::Expj_64f, phase); }
void MathUtils::Expj(VecCplx32& dst, int n, float freq, float phase) {
    dst.Resize(n > 0 ? n : 0);
    // The primitive takes the phase by address; phase is a by-value parameter, so a change made
    // through that pointer would not reach the caller.
    TL::Tone_Direct_32fc(dst.GetPtr(0), n, 1.0f, freq, &phase);
}
void MathUtils::Expj(VecCplx64& dst, int n, double freq, double phase) {
    dst.Resize(n > 0 ? n : 0);
    TL::Tone_Direct_64fc(dst.GetPtr(0), n, 1.0, freq, &phase);
}
// Generates the tone in double and converts the finished samples, so frequency and phase are not
// rounded to float first as in the VecCplx32 form of Expj.
void MathUtils::Expj_EP(VecCplx32& dst, int n, double freq, double phase) {
    VecCplx64 tone;
    Expj(tone, n, freq, phase);
    VecUtils::Convert(dst, tone);
}

// ---- logarithms ----------------------------------------------------------------------------
void MathUtils::Log10(VecReal32& dst, const VecReal32& src, Log0CheckType check) {
    LogVector(dst, src, check, &TL::AddC_32f_I, &TL::Log10_32f);
}
void MathUtils::Log10(VecReal64& dst, const VecReal64& src, Log0CheckType check) {
    LogVector(dst, src, check, &TL::AddC_64f_I, &TL::Log10_64f);
}
void MathUtils::Log10(VecReal32& v, Log0CheckType check) { LogVector(v, v, check, &TL::AddC_32f_I, &TL::Log10_32f); }
void MathUtils::Log10(VecReal64& v, Log0CheckType check) { LogVector(v, v, check, &TL::AddC_64f_I, &TL::Log10_64f); }
void MathUtils::Ln(VecReal32& dst, const VecReal32& src, Log0CheckType check) {
    LogVector(dst, src, check, &TL::AddC_32f_I, &TL::Ln_32f);
}
void MathUtils::Ln(VecReal64& dst, const VecReal64& src, Log0CheckType check) {
    LogVector(dst, src, check, &TL::AddC_64f_I, &TL::Ln_64f);
}
void MathUtils::Ln(VecReal32& v, Log0CheckType check) { LogVector(v, v, check, &TL::AddC_32f_I, &TL::Ln_32f); }
void MathUtils::Ln(VecReal64& v, Log0CheckType check) { LogVector(v, v, check, &TL::AddC_64f_I, &TL::Ln_64f); }
double MathUtils::Log10(double x) { return GuardedLog(x, &TL::Log10_64f); }
double MathUtils::Ln(double x) { return GuardedLog(x, &TL::Ln_64f); }
// Divides two natural logarithms: base 2 and x = 8 give ln 8 / ln 2 = 3. Zero in either argument
// is replaced by the guard, and a negative one contributes LOG_NEGATIVE in place of its logarithm.
// A base of 1 makes the divisor 0, so the result is infinite or NaN.
double MathUtils::LogB(double base, double x) {
    const double numerator = x < 0.0 ? LOG_NEGATIVE : std::log(x == 0.0 ? LOG_GUARD : x);
    if (base < 0.0) return numerator / LOG_NEGATIVE;
    return numerator / std::log(base == 0.0 ? LOG_GUARD : base);
}
// A negative x gives LOG_NEGATIVE / ln 2, about -1441, and not the plain -999 that Log10 and Ln
// return.
double MathUtils::Log2(double x) { return LogB(2.0, x); }

// ---- powers and exponentials ----------------------------------------------------------------
void MathUtils::Pow(VecReal32& dst, const VecReal32& src, float p) {
    // Powx takes the exponent between source and destination, which does not fit the signature Map
    // expects, so the same steps are repeated here.
    const float* s = src.GetPtr(0);
    const int n = src.GetSize();
    dst.Resize(n);
    TL::Powx_32f(s, p, dst.GetPtr(0), n);
}
void MathUtils::Pow(VecReal64& dst, const VecReal64& src, double p) {
    const double* s = src.GetPtr(0);
    const int n = src.GetSize();
    dst.Resize(n);
    TL::Powx_64f(s, p, dst.GetPtr(0), n);
}
void MathUtils::Pow(VecReal32& v, float p) {
    // The lambda binds the exponent, giving ToBufferStart the three-argument call it expects.
    ToBufferStart(v, [p](const float* s, float* d, int n) { TL::Powx_32f(s, p, d, n); });
}
void MathUtils::Pow(VecReal64& v, double p) {
    ToBufferStart(v, [p](const double* s, double* d, int n) { TL::Powx_64f(s, p, d, n); });
}
double MathUtils::Pow(double x, double p) {
    double r = 0.0;
    TL::Powx_64f(&x, p, &r, 1);
    return r;
}
void MathUtils::Exp(VecReal32& dst, const VecReal32& src) { Map(dst, src, &TL::Exp_32f); }
void MathUtils::Exp(VecReal64& dst, const VecReal64& src) { Map(dst, src, &TL::Exp_64f); }
void MathUtils::Exp(VecReal32& v) { ToBufferStart(v, &TL::Exp_32f); }
void MathUtils::Exp(VecReal64& v) { ToBufferStart(v, &TL::Exp_64f); }
float MathUtils::Exp(float x) { return One(&TL::Exp_32f, x); }
double MathUtils::Exp(double x) { return One(&TL::Exp_64f, x); }
void MathUtils::Pow10(VecReal32& dst, const VecReal32& src) { Map(dst, src, &TL::Pow10_32f); }
void MathUtils::Pow10(VecReal64& dst, const VecReal64& src) { Map(dst, src, &TL::Pow10_64f); }
// Copies the window in every case and then runs the two-vector form, so input and output never
// overlap. Exp in place copies only when the resize moved the window.
void MathUtils::Pow10(VecReal32& v) {
    const VecReal32 copy(v);
    Pow10(v, copy);
}
void MathUtils::Pow10(VecReal64& v) {
    const VecReal64 copy(v);
    Pow10(v, copy);
}
double MathUtils::Pow10(double x) { return One(&TL::Pow10_64f, x); }
void MathUtils::Erf(VecReal32& dst, const VecReal32& src) { Map(dst, src, &TL::Erf_32f); }
void MathUtils::Erf(VecReal64& dst, const VecReal64& src) { Map(dst, src, &TL::Erf_64f); }
double MathUtils::Erf(double x) { return One(&TL::Erf_64f, x); }
float MathUtils::Erf(float x) { return One(&TL::Erf_32f, x); }

// ---- complex conjugates ------------------------------------------------------------------------
void MathUtils::Conj(VecCplx32& v) { MapInPlace(v, &TL::Conj_32fc); }
void MathUtils::Conj(VecCplx64& v) { MapInPlace(v, &TL::Conj_64fc); }
// Conjugates and then reverses, both within the current window: 1 + 2j, 3 - 4j becomes 1 - 2j, 3 +
// 4j and then 3 + 4j, 1 - 2j.
void MathUtils::ConjFlip(VecCplx32& v) {
    MapInPlace(v, &TL::Conj_32fc);
    TL::Flip_32fc_I(v.GetPtr(0), v.GetSize());
}
void MathUtils::ConjFlip(VecCplx64& v) {
    MapInPlace(v, &TL::Conj_64fc);
    TL::Flip_64fc_I(v.GetPtr(0), v.GetSize());
}

// ---- remainders, signs and Bessel functions -----------------------------------------------------
double MathUtils::Fmod(double a, double b) { return std::fmod(a, b); }
// The remainder takes the sign of a, so Fmod(-5, 3) is -2, and b = 0 gives NaN. fmod is exact, so
// the way through double loses nothing.
float MathUtils::Fmod(float a, float b) {
    return static_cast<float>(std::fmod(static_cast<double>(a), static_cast<double>(b)));
}
// A NaN fails both comparisons and gives 0, as does a negative zero.
double MathUtils::Sign(double x) { return x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0); }
float MathUtils::Sign(float x) { return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f); }
int MathUtils::Sign(int x) { return x > 0 ? 1 : (x < 0 ? -1 : 0); }
// The loop only reads x, but the non-const reference means that a const vector or a temporary
// cannot be passed.
void MathUtils::BesselFirstKind(VecReal64& dst, int order, VecReal64& x) {
    const int n = x.GetSize();
    dst.Resize(n);
    for (int i = 0; i < n; ++i) dst[i] = J(order, x[i]);
}
void MathUtils::BesselSecondKind(VecReal64& dst, int order, VecReal64& x) {
    const int n = x.GetSize();
    dst.Resize(n);
    for (int i = 0; i < n; ++i) dst[i] = Y(order, x[i]);
}
double MathUtils::BesselFirstKind(int order, double x) { return J(order, x); }
double MathUtils::BesselSecondKind(int order, double x) { return Y(order, x); }

// ---- integer functions -------------------------------------------------------------------------------
int MathUtils::SqrtInteger(int n) {
    if (n <= 0) return 0;
    // The cast truncates, so 24 gives 4. The check below covers a root that came out just under a
    // whole number: r + 1 is returned when its square is exactly n.
    const int r = static_cast<int>(std::sqrt(static_cast<double>(n)));
    // Held in 64 bits because the square can exceed int: for the largest int r is 46340, and 46341
    // squared is 2147488281.
    const long long next = static_cast<long long>(r) + 1;
    return next * next == n ? r + 1 : r;
}
// Counts halvings, which gives the logarithm rounded down: 10 goes to 5, 2, 1, so the result is 3.
// Inputs of 1 or less, negative ones included, give 0.
int MathUtils::Log2Integer(int n) {
    int count = 0;
    while (n > 1) {
        n /= 2;
        ++count;
    }
    return count;
}
// 30 is the highest shift that keeps a 32-bit int positive; exponents outside the range, negative
// ones too, give 0 instead of an undefined shift.
int MathUtils::Pow2Integer(int n) { return n >= 0 && n <= 30 ? 1 << n : 0; }
std::int64_t MathUtils::Pow2Integer(std::int64_t n) {
    return n >= 0 && n <= 62 ? std::int64_t{1} << n : 0;
}
// Doubling stops at the largest power of the type's defined range.
int MathUtils::GetPowerOfTwoInteger_GTorEQ(int n) {
    int v = 1;
    while (v < n && v < (1 << 30)) v *= 2;
    // An n of 5 passes 1, 2, 4 and stops at 8; an n of 1 or less gives 1. For n above 2^30 the
    // result is 2^30 and thus smaller than n, so callers who size buffers with it must keep n
    // within that limit.
    return v;
}
std::int64_t MathUtils::GetPowerOfTwoInteger_GTorEQ(std::int64_t n) {
    std::int64_t v = 1;
    while (v < n && v < (std::int64_t{1} << 62)) v *= 2;
    return v;
}
// 10 gives 1 << 3 = 8. For n of 0 or less the result is 1, which is above n.
int MathUtils::GetPowerOfTwoInteger_LTorEQ(int n) { return 1 << Log2Integer(n); }
// A power of two is its own round-up: 8 gives 8, while 6 gives 8 and fails. Above 2^30 the capped
// round-up differs from n, so the answer is false, as it must be for an int.
bool MathUtils::IsExactPowerOfTwoInteger(int n) { return n > 0 && GetPowerOfTwoInteger_GTorEQ(n) == n; }

// ---- copies -----------------------------------------------------------------------------------------------
#define SIGCORE_COPIES(V)                                                                                    \
    void MathUtils::Copy(V& dst, const V& src, int index) { CopyTail(dst, src, index); }                     \
    void MathUtils::Copy(V& dst, int count, const V& src, int index) { VecUtils::Copy(dst, src, index, count); } \
    void MathUtils::Copy(V& dst, int dstIndex, int count, const V& src, int srcIndex) {                      \
        CopyRanged(dst, dstIndex, count, src, srcIndex);                                                     \
    }
// Each use defines three overloads for one vector type: the tail from an index, a counted copy and
// a copy between two positions. The counted form receives count before the source and index, while
// VecUtils::Copy takes index before count, so the two trade places in the call.
SIGCORE_COPIES(VecReal32)
SIGCORE_COPIES(VecCplx32)
SIGCORE_COPIES(VecReal64)
SIGCORE_COPIES(VecCplx64)
SIGCORE_COPIES(VecInt32)
#undef SIGCORE_COPIES

// ---- differences and pairwise extremes -----------------------------------------------------------------------
void MathUtils::Diff(VecReal32& dst, const VecReal32& src) { DiffOf(dst, src, &TL::Sub_32f_I); }
void MathUtils::Diff(VecReal64& dst, const VecReal64& src) { DiffOf(dst, src, &TL::Sub_64f_I); }
// The last argument picks the comparison in Pairs: true keeps the larger of each pair, false the
// smaller.
void MathUtils::MaxVectorPairs(VecReal32& dst, const VecReal32& a, const VecReal32& b) { Pairs(dst, a, b, true); }
void MathUtils::MaxVectorPairs(VecReal64& dst, const VecReal64& a, const VecReal64& b) { Pairs(dst, a, b, true); }
void MathUtils::MinVectorPairs(VecReal32& dst, const VecReal32& a, const VecReal32& b) { Pairs(dst, a, b, false); }
void MathUtils::MinVectorPairs(VecReal64& dst, const VecReal64& a, const VecReal64& b) { Pairs(dst, a, b, false); }

}  // namespace DSPL
