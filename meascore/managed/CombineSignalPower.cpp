/*
 * Reduces a block of 16-bit levels to one float. The extremes search the raw integers and scale
 * only the value found, while both averages convert the block to float first.
 */
#include "meascore/managed/CombineSignalPower.h"

#include <cmath>

#include "sigcore/infra/TargetLib.h"
#include "sigcore/infra/VecReal32.h"

namespace DSPL {

namespace {

// The largest (largest true) or smallest level times scaleOut.
float Extreme(const short* pBuffer, int cf, float scaleOut, bool largest) {
    if (!pBuffer || cf < 1) return 0.0f;
    short v = 0;
    if (largest) {
        TargetLib::Max_16s(pBuffer, cf, &v);
    } else {
        TargetLib::Min_16s(pBuffer, cf, &v);
    }
    return static_cast<float>(v) * scaleOut;
}

}  // namespace

// A negative scale reverses the order: levels -5 and 3 with scaleOut -1 become 5 and -3, so the
// largest result comes from the smallest level.
float CombineSignalPower::CombineMax(const short* pBuffer, int cf, float scaleOut) {
    return Extreme(pBuffer, cf, scaleOut, scaleOut > 0.0f);
}

float CombineSignalPower::CombineMin(const short* pBuffer, int cf, float scaleOut) {
    return Extreme(pBuffer, cf, scaleOut, !(scaleOut > 0.0f));
}

float CombineSignalPower::CombineAverageDB(const short* pBuffer, int cf, float scaleOut) {
    if (!pBuffer || cf < 1) return 0.0f;
    VecReal32 levels(cf);
    TargetLib::Convert_16s32f(pBuffer, levels.GetPtr(), cf);
    float mean = 0.0f;
    TargetLib::Mean_32f(levels.GetPtr(), cf, &mean);
    return mean * scaleOut;
}

float CombineSignalPower::CombineAverage(const short* pBuffer, int cf, float scaleOut) {
    if (!pBuffer || cf < 1) return 0.0f;
    VecReal32 levels(cf);
    VecReal32 powers(cf);
    TargetLib::Convert_16s32f(pBuffer, levels.GetPtr(), cf);
    // Dividing by 10 gives the exponent for Pow10. Levels 0 and 10 with scaleOut 1 become powers 1
    // and 10, mean 5.5, about 7.4 dB; CombineAverageDB gives 5.
    TargetLib::MulC_32f_I(scaleOut / 10.0f, levels.GetPtr(), cf);
    TargetLib::Pow10_32f(levels.GetPtr(), powers.GetPtr(), cf);
    float mean = 0.0f;
    TargetLib::Mean_32f(powers.GetPtr(), cf, &mean);
    return 10.0f * std::log10(mean);
}

}  // namespace DSPL
