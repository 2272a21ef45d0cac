/*
 * Ties the reference filter's type tag to its tap table kind.
 */
#include "sigcore/dsp/IS95ReferenceFilter.h"

namespace DSPL {

IS95ReferenceFilter::IS95ReferenceFilter() : IS95TableFilter(FirIS95Reference, IS95TapTables::Reference) {}

IS95ReferenceFilter::~IS95ReferenceFilter() = default;

}  // namespace DSPL
