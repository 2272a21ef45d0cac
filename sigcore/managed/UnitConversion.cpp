/*
 * Exposes the native unit conversions as scalar and array calls. Scalar forms forward directly,
 * while array forms share one template that receives the native scalar function as a pointer. A
 * macro generates the conversions that exist in float and double; the two field-strength ones are
 * written out because they have double forms only.
 */
#include "sigcore/managed/UnitConversion.h"

#include <string>

#include "sigcore/math/UnitConversion.h"

namespace Quvenne::RF::VYX::DSPLWrapper {

namespace {

// T selects the native overload through the pointer type T (*)(T). Both null checks come before
// out is resized, so a null argument leaves out unchanged. An empty input sets Count to 0 and
// converts nothing.
template <class T>
void ConvertArray(const char* call, Shared::VYXArray<T>* out, const Shared::VYXArray<T>* in, T (*convert)(T)) {
    if (!out || !in) throw System::ArgumentNullException(std::string("UnitConversion::") + call + ": the array is null.");
    const int n = in->Count();
    // Resize before taking the pointers, since growth replaces the storage: with room for 4 and n
    // = 6, SetCount allocates 8 and Count becomes 6. When out is in, the count stays the same and
    // nothing moves.
    out->SetCount(n);
    const T* src = in->InnerArray().Data();
    T* dst = out->InnerArray().Data();
    // Each element is read before its own slot is written, which makes in-place conversion work.
    for (int k = 0; k < n; ++k) dst[k] = convert(src[k]);
}

}  // namespace

// The four forms of one conversion, each a call of the native function.
#define SIGCORE_MANAGED_CONVERSION(name)                                                                    \
    float UnitConversion::name(float x) { return DSPL::UnitConversion::name(x); }                          \
    double UnitConversion::name(double x) { return DSPL::UnitConversion::name(x); }                        \
    void UnitConversion::name(FloatArray* out, const FloatArray* in) {                                     \
        ConvertArray<float>(#name, out, in, &DSPL::UnitConversion::name);                                  \
    }                                                                                                      \
    void UnitConversion::name(DoubleArray* out, const DoubleArray* in) {                                   \
        ConvertArray<double>(#name, out, in, &DSPL::UnitConversion::name);                                 \
    }

SIGCORE_MANAGED_CONVERSION(Watt2dBm)
SIGCORE_MANAGED_CONVERSION(dBm2Watt)
SIGCORE_MANAGED_CONVERSION(Volt2dBm)
SIGCORE_MANAGED_CONVERSION(dBm2Volt)
SIGCORE_MANAGED_CONVERSION(PeakVolt2dBm)
SIGCORE_MANAGED_CONVERSION(dBm2PeakVolt)
SIGCORE_MANAGED_CONVERSION(Volt2Watt)
SIGCORE_MANAGED_CONVERSION(Watt2Volt)
SIGCORE_MANAGED_CONVERSION(dBm2dBV)
SIGCORE_MANAGED_CONVERSION(dBV2dBm)
SIGCORE_MANAGED_CONVERSION(dBV2Volt)
SIGCORE_MANAGED_CONVERSION(Volt2dBV)
SIGCORE_MANAGED_CONVERSION(dBV2Watt)
SIGCORE_MANAGED_CONVERSION(Watt2dBV)

#undef SIGCORE_MANAGED_CONVERSION

double UnitConversion::dBpT2dBuVm(double x) { return DSPL::UnitConversion::dBpT2dBuVm(x); }
void UnitConversion::dBpT2dBuVm(DoubleArray* out, const DoubleArray* in) {
    ConvertArray<double>("dBpT2dBuVm", out, in, &DSPL::UnitConversion::dBpT2dBuVm);
}
double UnitConversion::dBuVm2dBpT(double x) { return DSPL::UnitConversion::dBuVm2dBpT(x); }
void UnitConversion::dBuVm2dBpT(DoubleArray* out, const DoubleArray* in) {
    ConvertArray<double>("dBuVm2dBpT", out, in, &DSPL::UnitConversion::dBuVm2dBpT);
}

}  // namespace Quvenne::RF::VYX::DSPLWrapper
