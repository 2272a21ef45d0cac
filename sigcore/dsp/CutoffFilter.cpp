/*
 * Both setters end in the three-argument one, which stores rate and cutoff before Design reads
 * them.
 */
#include "sigcore/dsp/CutoffFilter.h"

namespace DSPL {

// Designs nothing, as Design is still pure virtual here.
CutoffFilter::CutoffFilter(FIRFilterTypeTag tag) { type = tag; }

CutoffFilter::~CutoffFilter() = default;

int CutoffFilter::GetRecommendedTapSize(float, float, float) { return 0; }

void CutoffFilter::SetParameters(float fs, float fc, float, int nofTaps) { SetParameters(fs, fc, nofTaps); }

void CutoffFilter::SetParameters(float fs, float fc, int nofTaps) {
    samplingRate = fs;
    cutoff = fc;
    Design(nofTaps);
}

}  // namespace DSPL
