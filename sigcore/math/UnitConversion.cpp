/*
 * Converts levels, linear values and angles by adding or multiplying constants and by taking
 * base-10 logarithms and powers. The scalar forms are direct expressions. The vector forms
 * describe the same conversion as a short list of steps: Convert copies the input to the output,
 * and RunSteps applies the steps in order over the whole array, with a joint pass for the guarded
 * logarithm of float data. Squaring has no step of its own and is done by SquareInto before the
 * remaining steps. No state is kept between calls. Scalar and vector forms may order their
 * operations differently, so their last digits and their results for zero can differ.
 */
#include "sigcore/math/UnitConversion.h"

#include <cmath>
#include <initializer_list>
#include <type_traits>

#include "sigcore/infra/TargetLib.h"
#include "sigcore/infra/TargetLibLog.h"
#include "sigcore/infra/VecPrimitives.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/infra/VecReal64.h"
#include "sigcore/math/MathUtils.h"

namespace DSPL {

namespace {

// Levels of the 50-ohm system.  K20P is the shorter literal of 10 log10(20)
// that the double dBm/dBmA conversions use; the two differ in the last digit.
constexpr double K20 = 13.01029995663981;    // 10 log10(20)
constexpr double K20P = 13.0102999566398;    // 10 log10(20), shorter literal
// 10 log10(50) is 16.9897. At 0 dBm the voltage across 50 ohms is 223.6 mV, which is 46.99 dB
// above 1 mV.
constexpr double KMV = 46.9897000433602;     // 30 + 10 log10(50)
constexpr double KUV = 106.9897000433602;    // 90 + 10 log10(50)
// 1 mW into 50 ohms drives sqrt(0.001 / 50) A = 4472 uA, which is 73.01 dB above 1 uA.
constexpr double KUA = 73.0102999566398;     // 60 + 10 log10(20)
constexpr double KZ0 = 51.5266223748352;     // 20 log10(120 pi)
constexpr double KPT = 49.5;                 // dBpT to dBuV/m
// The square root of 0.001 W times 50 ohms.
constexpr double SQRT005 = 0.22360679774998; // volts at 1 mW into 50 ohms
constexpr double Z0 = 50.0;
constexpr double DEG2RAD = 0.017453292519943;
constexpr double RAD2DEG = 57.29577951308232;
constexpr float DEG2RAD_F = 0.017453292f;
constexpr float RAD2DEG_F = 57.29578f;

constexpr float F(double k) { return static_cast<float>(k); }
// W(F(k)) is the float rounding of a constant, widened again. A sum of two such values formed in
// double and rounded once by F equals the single-precision sum, so these scalar forms behave like
// float additions.
constexpr double W(float x) { return static_cast<double>(x); }

// The guarded base-10 logarithm of the scalar forms.
double L(double a) { return MathUtils::Log10(a); }
double P10(double e) { return std::pow(10.0, e); }

// ---- vector forms: a copy of in, then in-place steps over out ----------------
enum class Op { Eps, Log10, Mul, Add, Sub, Div, Pow10, Sqrt };

// One step of a vector conversion. It carries the constant in both precisions so that a single
// list can drive both element types; Eps, Log10, Pow10 and Sqrt ignore it.
struct Step {
    Op op;
    double k;  // constant of the double form
    float kf;  // constant of the float form
};

constexpr Step S(Op op, double k = 0.0) { return {op, k, static_cast<float>(k)}; }
// For conversions whose float constant is given on its own instead of being rounded from the
// double one.
constexpr Step S(Op op, double k, float kf) { return {op, k, kf}; }

// These overloads pick the library routine by element type, which lets RunSteps stay one template.
// Logarithm and root work in place; the power takes a separate source.
void Log10InPlace(float* p, int n) { TargetLib::Log10_32f(p, p, n); }
void Log10InPlace(double* p, int n) { TargetLib::Log10_64f(p, p, n); }
void SqrtInPlace(float* p, int n) { TargetLib::Sqrt_32f_I(p, n); }
void SqrtInPlace(double* p, int n) { TargetLib::Sqrt_64f_I(p, n); }
void Pow10From(const float* s, float* d, int n) { TargetLib::Pow10_32f(s, d, n); }
void Pow10From(const double* s, double* d, int n) { TargetLib::Pow10_64f(s, d, n); }
// The unnamed second argument is only a tag: its type selects the constant.
float Pick(const Step& s, float) { return s.kf; }
double Pick(const Step& s, double) { return s.k; }

// The float kernel of the steps +eps, log10, times k adds this guard.
static_assert(static_cast<float>(MathUtils::LOG_GUARD) == 1e-40f, "the guard of TargetLibLog");

// Whether the steps from at on begin with +eps, log10, times k.
bool GuardedLog10Next(const Step* at, const Step* end) {
    // The length is tested first, so at[1] and at[2] are not read beyond the end of the list.
    return end - at >= 3 && at[0].op == Op::Eps && at[1].op == Op::Log10 && at[2].op == Op::Mul;
}

template <typename V>
void RunSteps(V& out, std::initializer_list<Step> steps) {
    using P = Detail::VecPrimitives<V>;
    using T = typename P::T;
    // No step changes the length, so the pointer and the count are taken once for the whole list.
    T* d = out.GetPtr(0);
    const int n = out.GetSize();
    for (const Step* at = steps.begin(); at != steps.end(); ++at) {
        const Step& s = *at;
        const T k = Pick(s, T{});
        if constexpr (std::is_same_v<T, float>) {
            // The three steps in one pass, with the bits of the three.
            if (GuardedLog10Next(at, steps.end())) {
                TargetLibLog::GuardedLog10_32f(at[2].kf, d, d, n);
                // Together with the loop's own increment this passes all three steps. For Watt2dBm
                // the next step is then the addition of 30.
                at += 2;
                continue;
            }
        }
        switch (s.op) {
            // The guard comes from MathUtils and not from the step, whose constant is left at 0
            // here.
            case Op::Eps: P::AddC(static_cast<T>(MathUtils::LOG_GUARD), d, n); break;
            case Op::Log10: Log10InPlace(d, n); break;
            case Op::Mul: P::MulC(k, d, n); break;
            case Op::Add: P::AddC(k, d, n); break;
            case Op::Sub: P::SubC(k, d, n); break;
            case Op::Div: P::DivC(k, d, n); break;
            case Op::Sqrt: SqrtInPlace(d, n); break;
            case Op::Pow10: {
                // The power primitive needs distinct arrays.
                const V copy(out);
                // The copy holds the values as the earlier steps left them, not the original
                // input, and costs one temporary vector for each Pow10 step.
                Pow10From(copy.GetPtr(0), d, n);
                break;
            }
        }
    }
}

// out = in (out resized; nothing to do when out is in), then the steps.
template <typename V>
void Convert(V& out, const V& in, std::initializer_list<Step> steps) {
    // When both names refer to one vector the data is already in place, and the steps overwrite
    // it.
    if (&out != &in) {
        const auto* s = in.GetPtr(0);
        const int n = in.GetSize();
        out.Resize(n);
        Detail::VecPrimitives<V>::Copy(s, out.GetPtr(0), n);
    }
    RunSteps(out, steps);
}

// Sizes out and fills it with the squares of in, in place of the copy that Convert makes; the
// caller then continues with RunSteps on out.
void SquareInto(VecReal32& out, const VecReal32& in) {
    const float* s = in.GetPtr(0);
    const int n = in.GetSize();
    out.Resize(n);
    TargetLib::Sqr_32f(s, out.GetPtr(0), n);
}
void SquareInto(VecReal64& out, const VecReal64& in) {
    const double* s = in.GetPtr(0);
    const int n = in.GetSize();
    out.Resize(n);
    TargetLib::Sqr_64f(s, out.GetPtr(0), n);
}

}  // namespace

// The scalar, then the two vector forms of a conversion whose vector steps
// are the same list for float and double.
#define SIGCORE_VECTOR_FORMS(NAME, ...)                                                          \
    void UnitConversion::NAME(VecReal32& out, const VecReal32& in) { Convert(out, in, {__VA_ARGS__}); } \
    void UnitConversion::NAME(VecReal64& out, const VecReal64& in) { Convert(out, in, {__VA_ARGS__}); }

// ---- ratios -----------------------------------------------------------------------
float UnitConversion::VoltageRatio2dB(float x) { return F(20.0 * L(W(x))); }
// A ratio of 10 gives 20 dB. A zero reaches the logarithm as about 1e-40 and gives about -800 dB.
double UnitConversion::VoltageRatio2dB(double x) { return 20.0 * L(x); }
SIGCORE_VECTOR_FORMS(VoltageRatio2dB, S(Op::Eps), S(Op::Log10), S(Op::Mul, 20.0))
float UnitConversion::dB2VoltageRatio(float x) { return F(P10(W(x / 20.0f))); }
// 6 dB gives 10^0.3, about 1.995.
double UnitConversion::dB2VoltageRatio(double x) { return P10(x / 20.0); }
SIGCORE_VECTOR_FORMS(dB2VoltageRatio, S(Op::Div, 20.0), S(Op::Pow10))
float UnitConversion::PowerRatio2dB(float x) { return F(10.0 * L(W(x))); }
// Powers take half the factor of voltages: a ratio of 10 gives 10 dB, and zero gives about -400
// dB.
double UnitConversion::PowerRatio2dB(double x) { return 10.0 * L(x); }
SIGCORE_VECTOR_FORMS(PowerRatio2dB, S(Op::Eps), S(Op::Log10), S(Op::Mul, 10.0))
float UnitConversion::dB2PowerRatio(float x) { return F(P10(W(x / 10.0f))); }
double UnitConversion::dB2PowerRatio(double x) { return P10(x / 10.0); }
SIGCORE_VECTOR_FORMS(dB2PowerRatio, S(Op::Div, 10.0), S(Op::Pow10))

// ---- power --------------------------------------------------------------------------
float UnitConversion::Watt2dBm(float x) { return F(10.0 * L(1000.0 * W(x))); }
// The scalar forms scale to milliwatts before the logarithm: 2 W gives 10 log10(2000) = 33.01 dBm.
// The vector forms add 30 afterwards, which agrees for ordinary values, but a zero gives about
// -400 here and about -370 there.
double UnitConversion::Watt2dBm(double x) { return 10.0 * L(1000.0 * x); }
SIGCORE_VECTOR_FORMS(Watt2dBm, S(Op::Eps), S(Op::Log10), S(Op::Mul, 10.0), S(Op::Add, 30.0))
float UnitConversion::dBm2Watt(float x) { return F(P10(W(x) / 10.0) * 0.001); }
double UnitConversion::dBm2Watt(double x) { return P10(x / 10.0) * 0.001; }
// The milliwatt factor is taken off as 30 dB before the power: 30 dBm becomes 0, then 0, then 1 W.
SIGCORE_VECTOR_FORMS(dBm2Watt, S(Op::Sub, 30.0), S(Op::Div, 10.0), S(Op::Pow10))
float UnitConversion::dBm2dBuW(float x) { return F(W(x) + 30.0); }
double UnitConversion::dBm2dBuW(double x) { return x + 30.0; }
SIGCORE_VECTOR_FORMS(dBm2dBuW, S(Op::Add, 30.0))
float UnitConversion::dBuW2dBm(float x) { return F(W(x) - 30.0); }
double UnitConversion::dBuW2dBm(double x) { return x - 30.0; }
SIGCORE_VECTOR_FORMS(dBuW2dBm, S(Op::Sub, 30.0))
float UnitConversion::dBW2dBm(float x) { return F(W(x) + 30.0); }
double UnitConversion::dBW2dBm(double x) { return x + 30.0; }
SIGCORE_VECTOR_FORMS(dBW2dBm, S(Op::Add, 30.0))
float UnitConversion::dBm2dBW(float x) { return F(W(x) - 30.0); }
double UnitConversion::dBm2dBW(double x) { return x - 30.0; }
SIGCORE_VECTOR_FORMS(dBm2dBW, S(Op::Sub, 30.0))

// ---- voltage and power into 50 ohms ---------------------------------------------------
float UnitConversion::Volt2dBm(float x) { return F(20.0 * L(W(x / F(SQRT005)))); }
// Dividing by the 0 dBm voltage sets the reference inside the logarithm; the vector forms add its
// 13.01 dB afterwards. 1 V gives 13.01 dBm either way.
double UnitConversion::Volt2dBm(double x) { return 20.0 * L(x / SQRT005); }
SIGCORE_VECTOR_FORMS(Volt2dBm, S(Op::Eps), S(Op::Log10), S(Op::Mul, 20.0), S(Op::Add, K20))
float UnitConversion::dBm2Volt(float x) { return F(P10(W(x / 20.0f)) * W(F(SQRT005))); }
double UnitConversion::dBm2Volt(double x) { return P10(x / 20.0) * SQRT005; }
SIGCORE_VECTOR_FORMS(dBm2Volt, S(Op::Sub, K20), S(Op::Div, 20.0), S(Op::Pow10))
float UnitConversion::PeakVolt2dBm(float x) { return F(20.0 * L(W(x)) + 10.0); }
// A sine of 1 V peak delivers 1 / (2 * 50) = 0.01 W, which is 10 dBm, hence the offset of 10.
double UnitConversion::PeakVolt2dBm(double x) { return 20.0 * L(x) + 10.0; }
SIGCORE_VECTOR_FORMS(PeakVolt2dBm, S(Op::Eps), S(Op::Log10), S(Op::Mul, 20.0), S(Op::Add, 10.0))
float UnitConversion::dBm2PeakVolt(float x) { return F(P10(W((x - 10.0f) / 20.0f))); }
double UnitConversion::dBm2PeakVolt(double x) { return P10((x - 10.0) / 20.0); }
SIGCORE_VECTOR_FORMS(dBm2PeakVolt, S(Op::Sub, 10.0), S(Op::Div, 20.0), S(Op::Pow10))
float UnitConversion::Volt2Watt(float x) { return F(W(x) * W(x) / Z0); }
double UnitConversion::Volt2Watt(double x) { return x * x / Z0; }
// Squares first, then divides by 50: 5 V becomes 25, then 0.5 W. The sign of the voltage is lost
// in the square.
void UnitConversion::Volt2Watt(VecReal32& out, const VecReal32& in) {
    SquareInto(out, in);
    RunSteps(out, {S(Op::Div, Z0)});
}
void UnitConversion::Volt2Watt(VecReal64& out, const VecReal64& in) {
    SquareInto(out, in);
    RunSteps(out, {S(Op::Div, Z0)});
}
// The product with 50 is formed in single precision and only the root in double. 2 W gives 10 V; a
// negative power gives NaN.
float UnitConversion::Watt2Volt(float x) { return F(std::sqrt(W(F(Z0) * x))); }
double UnitConversion::Watt2Volt(double x) { return std::sqrt(Z0 * x); }
SIGCORE_VECTOR_FORMS(Watt2Volt, S(Op::Mul, Z0), S(Op::Sqrt))

// ---- voltage levels --------------------------------------------------------------------
float UnitConversion::dBm2dBV(float x) { return F(W(x) - W(F(K20))); }
// 0 dBm is 0.2236 V and so -13.01 dBV.
double UnitConversion::dBm2dBV(double x) { return x - K20; }
SIGCORE_VECTOR_FORMS(dBm2dBV, S(Op::Sub, K20))
float UnitConversion::dBV2dBm(float x) { return F(W(x) + W(F(K20))); }
double UnitConversion::dBV2dBm(double x) { return x + K20; }
SIGCORE_VECTOR_FORMS(dBV2dBm, S(Op::Add, K20))
float UnitConversion::dBm2dBmV(float x) { return F(W(x) + W(F(KMV))); }
double UnitConversion::dBm2dBmV(double x) { return x + KMV; }
SIGCORE_VECTOR_FORMS(dBm2dBmV, S(Op::Add, KMV))
float UnitConversion::dBmV2dBm(float x) { return F(W(x) - W(F(KMV))); }
double UnitConversion::dBmV2dBm(double x) { return x - KMV; }
SIGCORE_VECTOR_FORMS(dBmV2dBm, S(Op::Sub, KMV))
float UnitConversion::dBm2dBuV(float x) { return F(W(x) + W(F(KUV))); }
// 0 dBm is 106.99 dBuV, 60 dB more than the same voltage in dBmV.
double UnitConversion::dBm2dBuV(double x) { return x + KUV; }
SIGCORE_VECTOR_FORMS(dBm2dBuV, S(Op::Add, KUV))
float UnitConversion::dBuV2dBm(float x) { return F(W(x) - W(F(KUV))); }
double UnitConversion::dBuV2dBm(double x) { return x - KUV; }
SIGCORE_VECTOR_FORMS(dBuV2dBm, S(Op::Sub, KUV))
float UnitConversion::dBm2dBuVm(float x) { return dBm2dBuV(x); }
// The field-strength level uses the plain dBuV offset, with no antenna factor, so 0 dBm gives
// 106.99 here too. The vector forms repeat the constant instead of delegating, so a change to it
// has to reach both.
double UnitConversion::dBm2dBuVm(double x) { return dBm2dBuV(x); }
SIGCORE_VECTOR_FORMS(dBm2dBuVm, S(Op::Add, KUV))
float UnitConversion::dBuVm2dBm(float x) { return dBuV2dBm(x); }
double UnitConversion::dBuVm2dBm(double x) { return dBuV2dBm(x); }
SIGCORE_VECTOR_FORMS(dBuVm2dBm, S(Op::Sub, KUV))

// ---- current levels ---------------------------------------------------------------------
float UnitConversion::dBm2uA(float x) { return F(P10((W(x) + KUA) / 20.0)); }
// The level is moved to dB above 1 uA before the power is taken: 0 dBm gives 10^(73.01 / 20),
// about 4472 uA.
double UnitConversion::dBm2uA(double x) { return P10((x + KUA) / 20.0); }
SIGCORE_VECTOR_FORMS(dBm2uA, S(Op::Add, KUA), S(Op::Div, 20.0), S(Op::Pow10))
float UnitConversion::uA2dBm(float x) { return F(20.0 * L(W(x)) - W(F(KUA))); }
// Inverse of dBm2uA: 4472 uA has a level of 73.01 dB, which leaves 0 dBm.
double UnitConversion::uA2dBm(double x) { return 20.0 * L(x) - KUA; }
SIGCORE_VECTOR_FORMS(uA2dBm, S(Op::Eps), S(Op::Log10), S(Op::Mul, 20.0), S(Op::Sub, KUA))
float UnitConversion::dBm2dBuA(float x) { return F(W(x) + W(F(KUA))); }
double UnitConversion::dBm2dBuA(double x) { return x + KUA; }
SIGCORE_VECTOR_FORMS(dBm2dBuA, S(Op::Add, KUA))
float UnitConversion::dBuA2dBm(float x) { return F(W(x) - W(F(KUA))); }
double UnitConversion::dBuA2dBm(double x) { return x - KUA; }
SIGCORE_VECTOR_FORMS(dBuA2dBm, S(Op::Sub, KUA))
float UnitConversion::dBm2dBmA(float x) { return F(W(x) + W(F(K20))); }
double UnitConversion::dBm2dBmA(double x) { return x + K20P; }
// The double vector form uses K20P like the double scalar, and the float one uses K20 like the
// float scalar, so each precision keeps one constant in both forms.
SIGCORE_VECTOR_FORMS(dBm2dBmA, S(Op::Add, K20P, F(K20)))
float UnitConversion::dBmA2dBm(float x) { return F(W(x) - W(F(K20))); }
double UnitConversion::dBmA2dBm(double x) { return x - K20P; }
SIGCORE_VECTOR_FORMS(dBmA2dBm, S(Op::Sub, K20P, F(K20)))

// ---- volts and watts from and to dBV ---------------------------------------------------------
float UnitConversion::dBV2Volt(float x) { return dB2VoltageRatio(x); }
// A level relative to 1 V is a voltage ratio, so the ratio conversion serves unchanged: 20 dBV is
// 10 V.
double UnitConversion::dBV2Volt(double x) { return dB2VoltageRatio(x); }
SIGCORE_VECTOR_FORMS(dBV2Volt, S(Op::Div, 20.0), S(Op::Pow10))
float UnitConversion::Volt2dBV(float x) { return VoltageRatio2dB(x); }
double UnitConversion::Volt2dBV(double x) { return VoltageRatio2dB(x); }
SIGCORE_VECTOR_FORMS(Volt2dBV, S(Op::Eps), S(Op::Log10), S(Op::Mul, 20.0))
float UnitConversion::dBV2Watt(float x) { return F(P10(W((x + F(K20)) / 10.0f)) * 0.001); }
// The scalar forms go through dBm and milliwatts: 0 dBV is 13.01 dBm, or 20 mW, which the last
// factor turns into 0.02 W.
double UnitConversion::dBV2Watt(double x) { return P10((x + K20) / 10.0) * 0.001; }
void UnitConversion::dBV2Watt(VecReal32& out, const VecReal32& in) {
    // The vector forms skip dBm: 10^(x / 10) is the squared voltage, which is then divided by 50
    // ohms. The float form multiplies by 0.02 and the double form divides by 50.
    Convert(out, in, {S(Op::Div, 10.0), S(Op::Pow10), S(Op::Mul, 0.02)});
}
void UnitConversion::dBV2Watt(VecReal64& out, const VecReal64& in) {
    Convert(out, in, {S(Op::Div, 10.0), S(Op::Pow10), S(Op::Div, Z0)});
}
// The logarithm is rounded to float before the offset is subtracted in single precision, so this
// form rounds twice.
float UnitConversion::Watt2dBV(float x) { return F(10.0 * L(1000.0 * W(x))) - F(K20); }
double UnitConversion::Watt2dBV(double x) { return 10.0 * L(1000.0 * x) - K20; }
// Power times 50 ohms is the squared voltage, so 10 log10 of it is already dBV: 0.02 W becomes 1,
// then 0. The guard enters after the product, so zero gives about -400, where the scalar forms
// give about -413.
SIGCORE_VECTOR_FORMS(Watt2dBV, S(Op::Mul, Z0), S(Op::Eps), S(Op::Log10), S(Op::Mul, 10.0))

// ---- field strength ---------------------------------------------------------------------------
float UnitConversion::dBuAm2dBm(float x) { return F((W(x) + W(F(KZ0))) - W(F(KUV))); }
// The free-space impedance turns the magnetic level into dBuV/m, and the voltage offset then leads
// to dBm: 0 gives 51.53 - 106.99 = -55.46.
double UnitConversion::dBuAm2dBm(double x) { return (x + KZ0) - KUV; }
SIGCORE_VECTOR_FORMS(dBuAm2dBm, S(Op::Add, KZ0), S(Op::Sub, KUV))
float UnitConversion::dBm2dBuAm(float x) { return F((W(x) + W(F(KUV))) - W(F(KZ0))); }
double UnitConversion::dBm2dBuAm(double x) { return (x + KUV) - KZ0; }
SIGCORE_VECTOR_FORMS(dBm2dBuAm, S(Op::Add, KUV), S(Op::Sub, KZ0))
double UnitConversion::dBpT2dBuVm(double x) { return x + KPT; }
double UnitConversion::dBuVm2dBpT(double x) { return x - KPT; }
// 10 dBpT becomes 59.5 dBuV/m.
void UnitConversion::dBpT2dBuVm(VecReal64& out, const VecReal64& in) { Convert(out, in, {S(Op::Add, KPT)}); }
void UnitConversion::dBuVm2dBpT(VecReal64& out, const VecReal64& in) { Convert(out, in, {S(Op::Sub, KPT)}); }

// ---- volts and amperes ----------------------------------------------------------------------------
float UnitConversion::Volts2Amps(float x) { return F(W(x) / Z0); }
double UnitConversion::Volts2Amps(double x) { return x / Z0; }
// The vector forms multiply by 0.02 where the scalars divide by 50. As 0.02 has no exact binary
// form, the last bit can differ; 5 V is 0.1 A in both.
SIGCORE_VECTOR_FORMS(Volts2Amps, S(Op::Mul, 0.02))
float UnitConversion::Amps2Volts(float x) { return F(W(x) * Z0); }
double UnitConversion::Amps2Volts(double x) { return x * Z0; }
SIGCORE_VECTOR_FORMS(Amps2Volts, S(Op::Mul, Z0))

// ---- angles ------------------------------------------------------------------------------------------
float UnitConversion::Deg2Rad(float x) { return F(W(x) * W(DEG2RAD_F)); }
// The float form above multiplies by the float constant in double, where the product is exact, so
// its one rounding gives the result of a single-precision multiplication.
double UnitConversion::Deg2Rad(double x) { return x * DEG2RAD; }
SIGCORE_VECTOR_FORMS(Deg2Rad, S(Op::Mul, DEG2RAD, DEG2RAD_F))
void UnitConversion::Deg2Rad(VecReal32& v) { RunSteps(v, {S(Op::Mul, DEG2RAD, DEG2RAD_F)}); }
// The one-argument forms go straight to RunSteps, since there is nothing to copy; 180 degrees
// becomes about 3.14159.
void UnitConversion::Deg2Rad(VecReal64& v) { RunSteps(v, {S(Op::Mul, DEG2RAD, DEG2RAD_F)}); }
float UnitConversion::Rad2Deg(float x) { return F(W(x) * W(RAD2DEG_F)); }
double UnitConversion::Rad2Deg(double x) { return x * RAD2DEG; }
// The factor for float data is the separate float literal, the same one that the scalar float form
// uses.
SIGCORE_VECTOR_FORMS(Rad2Deg, S(Op::Mul, RAD2DEG, RAD2DEG_F))
void UnitConversion::Rad2Deg(VecReal32& v) { RunSteps(v, {S(Op::Mul, RAD2DEG, RAD2DEG_F)}); }
void UnitConversion::Rad2Deg(VecReal64& v) { RunSteps(v, {S(Op::Mul, RAD2DEG, RAD2DEG_F)}); }

#undef SIGCORE_VECTOR_FORMS

}  // namespace DSPL
