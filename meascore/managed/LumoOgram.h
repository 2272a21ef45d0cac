#pragma once
// Merging of Lumo spectrogram traces for managed callers: traces holds r =
// Length / len traces of len 16-bit levels one after the other; the result
// has len values.  One trace is scaled by scalingFactor whatever the method;
// several are merged point by point with the CombineSignalPower operation of
// the method (Average: power average, AverageDB: mean level, Max, Min).  Any
// other method, or fewer values than one trace, leaves zeros.  A null
// traces array raises ArgumentNullException; a len below 1 gives an empty
// result.
#include "meascore/MeasCoreExport.h"
#include "meascore/managed/MeasCoreEnums.h"
#include "sigcore/managed/Array.h"

namespace DSPL {

class MEASCORE_EXPORT LumoOgram {
public:
    static System::Array<float> Combine(const System::Array<short>* traces, FreqLumoOgramCombineMethod method,
                                        float scalingFactor, int len);
};

}  // namespace DSPL
