/*
 * Ties the phase-equalised measurement filter's type tag to its own tap table kind.
 */
#include "sigcore/dsp/IS95TXEQMeasurementFilter.h"

namespace DSPL {

IS95TXEQMeasurementFilter::IS95TXEQMeasurementFilter() : IS95TableFilter(FirIS95TXEQMeasurement, IS95TapTables::TxEqMeasurement) {}

IS95TXEQMeasurementFilter::~IS95TXEQMeasurementFilter() = default;

}  // namespace DSPL
