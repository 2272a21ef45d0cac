#pragma once
// Video bandwidth as an amount of averaging.  The stepped spectrum realises a
// video filter by averaging several windowed transforms of one step: for a
// ratio x = VBW / RBW it asks for an averaging factor F and acquires
// round(transform length * F) samples per step instead of one transform
// length.
//
// The factor comes from empirical polynomial fits: x is mapped to an
// intermediate value v, and v to the number of averages.  The power form
// serves every detector that averages powers, the log form the dB-average
// detector (AverageDB), which needs more averages for the same smoothing.
// The fits describe ratios up to about 1; above about 2.43 the factor falls
// to 0 and below, which the caller takes as no extra averaging.
//
// The coefficient tables are filled at construction and never change, so
// one object may answer from several threads at once.
#include "meascore/MeasCoreExport.h"
#include "sigcore/infra/VecReal64.h"

namespace DSPL {

class MEASCORE_EXPORT VideoBandwidth {
public:
    VideoBandwidth();
    virtual ~VideoBandwidth();

    // Averages for the ratio x = VBW / RBW when powers are averaged.
    double GetAveragingFactor(double x) const;
    // Averages for the ratio x when logarithms of powers are averaged.
    double GetLogAveragingFactor(double x) const;

private:
    // The intermediate value v of the fits for the ratio x.
    double GetIntermediateValue(double x) const;

    // Coefficients highest power first.
    VecReal64 m_vFromLargeRatio;   // v(x), 0.5 <= x
    VecReal64 m_vFromSmallRatio;   // v(x), 0.0004 <= x < 0.5
    VecReal64 m_powerHigh;         // power form, v > 3.45
    VecReal64 m_powerLow;          // power form, 1.4 <= v <= 3.45
    VecReal64 m_logHigh;           // log form, v > 3.93
    VecReal64 m_logLow;            // log form, 1.75 <= v <= 3.93
};

}  // namespace DSPL
