#pragma once
// Trace detection: reduces a spectrum of linear powers or magnitudes by an
// integer factor with one of the simple detectors of DetectorType, for the
// trace display of a spectrum that has more points than the trace.
// Static and re-entrant.
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/DetectorType.h"
#include "sigcore/infra/VecReal32.h"

namespace DSPL {

class SIGCORE_EXPORT Detector {
public:
    // Groups in[b*factor .. b*factor + factor - 1] into trace point b (two
    // points 2b, 2b+1 for MaxMin); the last size % factor points are dropped.
    // out is resized to the number of groups (twice that for MaxMin); an
    // input shorter than factor gives an empty out.  factor 1 copies in (each
    // point twice for MaxMin).  AverageDB takes the logarithm of every point
    // plus the single-precision 1e-40, so in should hold positive values.
    // The detections computed elsewhere (CISPRQPk, CISPR_DBAve, 10 and values
    // outside the enumeration) size out like the others and fill it with
    // zeros.  out may be in itself.  factor below 1: DSPLException 10002.
    static void DetectAndDecimate(VecReal32& out, const VecReal32& in, int factor, DetectorType type);
};

}  // namespace DSPL
