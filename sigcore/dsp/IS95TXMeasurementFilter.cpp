/*
 * Ties the transmit measurement filter's type tag to its own tap table kind.
 */
#include "sigcore/dsp/IS95TXMeasurementFilter.h"

namespace DSPL {

IS95TXMeasurementFilter::IS95TXMeasurementFilter() : IS95TableFilter(FirIS95TXMeasurement, IS95TapTables::TxMeasurement) {}

IS95TXMeasurementFilter::~IS95TXMeasurementFilter() = default;

}  // namespace DSPL
