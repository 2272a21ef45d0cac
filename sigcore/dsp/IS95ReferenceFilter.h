#pragma once
// IS-95 reference filter: a Nyquist pulse spanning about 51 chips whose taps
// at whole chips from the centre are zero, centre tap 4/r and tap sum about 4
// (103, 207, 415 or 829 stored taps at r = 2, 4, 8 or 16 samples per chip).
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/IS95TableFilter.h"

namespace DSPL {

class SIGCORE_EXPORT IS95ReferenceFilter : public IS95TableFilter {
public:
    IS95ReferenceFilter();
    IS95ReferenceFilter(const IS95ReferenceFilter&) = default;
    IS95ReferenceFilter& operator=(const IS95ReferenceFilter&) = default;
    ~IS95ReferenceFilter() override;
};

}  // namespace DSPL
