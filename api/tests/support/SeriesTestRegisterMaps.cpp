/*
 * Builds a series library's concrete register map and returns it as the common base, sparing
 * callers the series headers.
 */
#include "api/tests/support/SeriesTestRegisterMaps.h"

#include "devices/bexel/hw/cControlRegistersBexel.h"
#include "devices/orlin/cControlRegistersOrlin.h"

namespace VYX_API::test {

cControlRegisters* NewBexelRegisterMap() { return new VYXBexel_API::cControlRegistersBexel(); }
cControlRegisters* NewOrlinRegisterMap() { return new VYXOrlin_API::cControlRegistersOrlin(); }

}  // namespace VYX_API::test
