/*
 * Merges several equally long spectrogram traces, stored end to end, into one trace of scaled
 * float levels. For each point it gathers that point's value from all traces into a column and
 * passes the column to the chosen merge function.
 */
#include "meascore/managed/LumoOgram.h"

#include "meascore/managed/CombineSignalPower.h"
#include "sigcore/infra/TargetLib.h"
#include "sigcore/infra/VecInt16.h"
#include "sigcore/managed/RuntimeExceptions.h"

namespace DSPL {

System::Array<float> LumoOgram::Combine(const System::Array<short>* traces, FreqLumoOgramCombineMethod method,
                                        float scalingFactor, int len) {
    if (!traces) throw System::ArgumentNullException("LumoOgram.Combine: traces is null.");
    System::Array<float> result(len);
    // Also keeps a zero len out of the division below.
    if (len < 1) return result;
    // Integer division: 10 values with a len of 4 give 2 traces, and the last 2 values are
    // ignored.
    const int r = traces->Length() / len;
    const short* values = traces->Data();
    if (r == 1) {
        for (int i = 0; i < len; ++i) result[i] = static_cast<float>(values[i]) * scalingFactor;
        return result;
    }
    if (r < 1) return result;

    float (*combine)(const short*, int, float) = nullptr;
    switch (method) {
        case FreqLumoOgramCombineMethod::Average: combine = &CombineSignalPower::CombineAverage; break;
        case FreqLumoOgramCombineMethod::AverageDB: combine = &CombineSignalPower::CombineAverageDB; break;
        case FreqLumoOgramCombineMethod::Max: combine = &CombineSignalPower::CombineMax; break;
        case FreqLumoOgramCombineMethod::Min: combine = &CombineSignalPower::CombineMin; break;
        default: return result;
    }
    // The r values of point i lie len apart.
    VecInt16 column(r);
    for (int i = 0; i < len; ++i) {
        int count = 0;
        int phase = 0;
        // Takes one value in len. With r 3, len 4 and i 1 the span is 9 values, and elements 1, 5
        // and 9 are picked; a longer span could run past the data for the last points.
        TargetLib::SampleDown_16s(values + i, (r - 1) * len + 1, column.GetPtr(), &count, len, &phase);
        result[i] = combine(column.GetPtr(), count, scalingFactor);
    }
    return result;
}

}  // namespace DSPL
