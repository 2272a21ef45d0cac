#pragma once
// Spectrum combining of the binding layer: merges a new trace into an
// accumulated one by the trace detector.  Max and Min keep the element-wise
// maximum or minimum; Average forms the running mean of num traces in
// linear power (the traces are in dBm: converted to watts, averaged as
// (new + (num - 1) x accumulated) / num, and converted back, in double
// precision); any other detector leaves the accumulated trace as it is.
//
// Refused before anything changes: a null array (ArgumentNullException),
// traces of different lengths or num below 1 (ArgumentOutOfRangeException).
#include "meascore/MeasCoreExport.h"
#include "meascore/managed/MeasCoreEnums.h"
#include "sigcore/infra/VecReal32.h"
#include "sigcore/managed/VYXArray.h"

namespace Quvenne::RF::Talsen::MeasCore {

class MEASCORE_EXPORT MeasCoreHelper {
public:
    static void CombineSpectrums(int num, const VYX::Shared::FloatArray* pointsIn, VYX::Shared::FloatArray* spectrumOut,
                                 DetectorType detector);
    // The same with the new trace in a native vector.
    static void CombineSpectrums(int num, const DSPL::VecReal32& pointsIn, VYX::Shared::FloatArray* spectrumOut,
                                 DetectorType detector);

private:
    static void Combine(int num, const float* in, int inCount, VYX::Shared::FloatArray* spectrumOut,
                        DetectorType detector);
};

}  // namespace Quvenne::RF::Talsen::MeasCore
