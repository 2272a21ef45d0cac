#include "api/tests/support/SeriesTestRegisterMaps.h"

#include "api/tests/support/BexelTestRegisterMap.h"
#include "api/tests/support/OrlinTestRegisterMap.h"

namespace VYX_API::test {

cControlRegisters* NewBexelRegisterMap() { return new BexelTestRegisterMap(); }
cControlRegisters* NewOrlinRegisterMap() { return new OrlinTestRegisterMap(); }

}  // namespace VYX_API::test
