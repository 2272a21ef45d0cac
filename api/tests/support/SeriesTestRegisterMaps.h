#pragma once
// The register map each family's RF control tests run on (a new object the
// caller owns): the Orlin library's own map, and the Bexel/Cazmir test copy
// until that library's map takes its place here, and nowhere else.
#include "devices/common/cControlRegisters.h"

namespace VYX_API::test {

cControlRegisters* NewBexelRegisterMap();
cControlRegisters* NewOrlinRegisterMap();

}  // namespace VYX_API::test
