#pragma once
// IS-95 transmit measurement filter with phase equalisation: the transmit
// measurement response followed by the inverse of the transmitter's phase
// pre-equaliser (an all-pass), so its taps are asymmetric; same lengths and
// delays as IS95TXMeasurementFilter.
#include "sigcore/SigCoreExport.h"
#include "sigcore/dsp/IS95TableFilter.h"

namespace DSPL {

class SIGCORE_EXPORT IS95TXEQMeasurementFilter : public IS95TableFilter {
public:
    IS95TXEQMeasurementFilter();
    IS95TXEQMeasurementFilter(const IS95TXEQMeasurementFilter&) = default;
    IS95TXEQMeasurementFilter& operator=(const IS95TXEQMeasurementFilter&) = default;
    ~IS95TXEQMeasurementFilter() override;
};

}  // namespace DSPL
