#pragma once
// Helpers of the shaped-filter tests: taps in double precision and their sum.
#include <vector>

#include "sigcore/dsp/FIRBaseFilter.h"

namespace DSPL::TestSupport {

inline std::vector<double> RealTaps(const FIRBaseFilter& f) {
    VecReal32 t;
    f.GetTaps(t);
    return std::vector<double>(t.DataPtr(), t.DataPtr() + t.GetSize());
}

inline double Sum(const std::vector<double>& v) {
    double s = 0.0;
    for (double x : v) s += x;
    return s;
}

}  // namespace DSPL::TestSupport
