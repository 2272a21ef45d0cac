#pragma once
// Makes any shaped FIR filter from its FIRFilterTypeTag.  The filter belongs
// to the caller, who deletes it through FIRBaseFilter's virtual destructor;
// a tag that names no filter gives null.  The factory has no state.
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/FIRBaseFilter.h"
#include "sigcore/dsp/FIRFilterTypeTag.h"

namespace DSPL {

class SIGCORE_EXPORT FIRFilterFactory {
public:
    static FIRBaseFilter* MakeFilter(FIRFilterTypeTag type);
};

}  // namespace DSPL
