#pragma once
// One value from the cf 16-bit Lumo levels at pBuffer, scaled by scaleOut
// (the levels' unit in dB): the largest or smallest (mirrored when scaleOut
// is not above 0, so that the value is the largest or smallest after
// scaling), the mean of the scaled levels, or the power average (the scaled
// levels taken as dB, their powers averaged and returned in dB).  A null
// buffer or a count below 1 gives 0.  Used by LumoOgram::Combine.
#include "meascore/MeasCoreExport.h"

namespace DSPL {

class MEASCORE_EXPORT CombineSignalPower {
public:
    static float CombineMax(const short* pBuffer, int cf, float scaleOut);
    static float CombineMin(const short* pBuffer, int cf, float scaleOut);
    static float CombineAverageDB(const short* pBuffer, int cf, float scaleOut);
    static float CombineAverage(const short* pBuffer, int cf, float scaleOut);
};

}  // namespace DSPL
