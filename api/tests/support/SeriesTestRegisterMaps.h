#pragma once
// The register map each family's RF control tests run on (a new object the
// caller owns): each series library's own map.
#include "devices/common/cControlRegisters.h"

namespace VYX_API::test {

cControlRegisters* NewBexelRegisterMap();
cControlRegisters* NewOrlinRegisterMap();

}  // namespace VYX_API::test
