#include "api/tests/support/SeriesTestRegisterMaps.h"

#include "api/tests/support/BexelTestRegisterMap.h"
#include "devices/orlin/cControlRegistersOrlin.h"

namespace VYX_API::test {

cControlRegisters* NewBexelRegisterMap() { return new BexelTestRegisterMap(); }
cControlRegisters* NewOrlinRegisterMap() { return new VYXOrlin_API::cControlRegistersOrlin(); }

}  // namespace VYX_API::test
