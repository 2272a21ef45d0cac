#pragma once
// The Bexel/Cazmir register map for tests of RF control and of the device
// manager: all 1,004 words of the series map (set and clear aliases, the
// register numbers of words 2 to 96, the descriptor and value area from
// word 97), as the series publishes them.
#include "devices/common/cControlRegisters.h"

namespace VYX_API::test {

class BexelTestRegisterMap : public cControlRegisters {
 public:
  BexelTestRegisterMap();
};

}  // namespace VYX_API::test
