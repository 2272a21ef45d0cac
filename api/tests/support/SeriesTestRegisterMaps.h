#pragma once
// The register map each family's RF control tests run on (a new object the
// caller owns). The one place where a series library's own map takes the
// place of its test copy.
#include "devices/common/cControlRegisters.h"

namespace VYX_API::test {

cControlRegisters* NewBexelRegisterMap();
cControlRegisters* NewOrlinRegisterMap();

}  // namespace VYX_API::test
