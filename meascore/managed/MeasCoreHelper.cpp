/*
 * Folds one new trace into an accumulated one in place, point by point. Both public overloads
 * reduce their input to a pointer and a count for Combine, which checks the arguments and then
 * runs the loop chosen by the detector. Nothing is kept between calls, so the caller supplies the
 * running count that weights the average.
 */
#include "meascore/managed/MeasCoreHelper.h"

#include <algorithm>
#include <string>

#include "sigcore/math/UnitConversion.h"
#include "sigcore/managed/RuntimeExceptions.h"

namespace Quvenne::RF::Talsen::MeasCore {

void MeasCoreHelper::CombineSpectrums(int num, const VYX::Shared::FloatArray* pointsIn,
                                      VYX::Shared::FloatArray* spectrumOut, DetectorType detector) {
    if (!pointsIn) throw System::ArgumentNullException("CombineSpectrums: pointsIn is null.");
    Combine(num, pointsIn->InnerArray().Data(), pointsIn->Count(), spectrumOut, detector);
}

void MeasCoreHelper::CombineSpectrums(int num, const DSPL::VecReal32& pointsIn, VYX::Shared::FloatArray* spectrumOut,
                                      DetectorType detector) {
    Combine(num, pointsIn.GetPtr(), pointsIn.GetSize(), spectrumOut, detector);
}

void MeasCoreHelper::Combine(int num, const float* in, int inCount, VYX::Shared::FloatArray* spectrumOut,
                             DetectorType detector) {
    if (!spectrumOut) throw System::ArgumentNullException("CombineSpectrums: spectrumOut is null.");
    const int n = spectrumOut->Count();
    // Checked before the first write, so a refused call leaves spectrumOut as it was; two empty
    // traces pass and the loops do nothing.
    if (inCount != n)
        throw System::ArgumentOutOfRangeException("CombineSpectrums: pointsIn holds " + std::to_string(inCount) +
                                                  " points, spectrumOut " + std::to_string(n) + ".");
    if (num < 1) throw System::ArgumentOutOfRangeException("CombineSpectrums: num " + std::to_string(num) + " is below 1.");
    float* out = spectrumOut->InnerArray().Data();
    switch (detector) {
        case DetectorType::Max:
            for (int i = 0; i < n; ++i) out[i] = std::max(out[i], in[i]);
            break;
        case DetectorType::Min:
            for (int i = 0; i < n; ++i) out[i] = std::min(out[i], in[i]);
            break;
        case DetectorType::Average:
            for (int i = 0; i < n; ++i) {
                // num counts the new trace too, so the accumulated point stands for num - 1
                // traces. With num = 2, a new 0 dBm (0.001 W) and an accumulated -10 dBm (0.0001
                // W) give 0.0011 / 2 = 0.00055 W, about -2.6 dBm.
                const double sum = DSPL::UnitConversion::dBm2Watt(static_cast<double>(in[i])) +
                                   (num - 1) * DSPL::UnitConversion::dBm2Watt(static_cast<double>(out[i]));
                out[i] = static_cast<float>(DSPL::UnitConversion::Watt2dBm(sum / num));
            }
            break;
        default:
            break;
    }
}

}  // namespace Quvenne::RF::Talsen::MeasCore
