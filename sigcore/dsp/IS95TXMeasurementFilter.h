#pragma once
// IS-95 transmit measurement filter: a linear-phase low-pass spanning 40
// chips with a DC gain of about 0.9185 (81, 161, 321 or 643 stored taps at 2,
// 4, 8 or 16 samples per chip).
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/IS95TableFilter.h"

namespace DSPL {

class SIGCORE_EXPORT IS95TXMeasurementFilter : public IS95TableFilter {
public:
    IS95TXMeasurementFilter();
    IS95TXMeasurementFilter(const IS95TXMeasurementFilter&) = default;
    IS95TXMeasurementFilter& operator=(const IS95TXMeasurementFilter&) = default;
    ~IS95TXMeasurementFilter() override;
};

}  // namespace DSPL
