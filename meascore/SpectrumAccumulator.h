#pragma once
// The running sum and running maximum of successive spectra, point by
// point, as the CISPR and EMC detectors keep them over the acquisitions of
// a reading (and, in the EMC detector's monitoring mode, over sweeps).
#include "meascore/MeasCoreExport.h"
#include "sigcore/infra/VecReal32.h"

namespace DSPL {

class MEASCORE_EXPORT SpectrumAccumulator {
public:
    // restart: acc = in; otherwise acc += in.  A spectrum whose length
    // differs from acc's raises DSPLException 10002 (nothing is indexed).
    static void Sum(VecReal32& acc, const VecReal32& in, bool restart);
    // restart: acc = in; otherwise acc = the element-wise maximum of acc and
    // in.  The same length rule.
    static void Peak(VecReal32& acc, const VecReal32& in, bool restart);
};

}  // namespace DSPL
