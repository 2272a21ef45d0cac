#pragma once
// The Bexel/Cazmir register map for tests of RF control and of the device
// manager: the register numbers of words 2 to 96 with the set and clear
// aliases, and the field descriptors that RF control's register layer and
// trigger settings read (capture-control latches, the trigger-control
// fields), at their published positions.
#include "devices/common/cControlRegisters.h"

namespace VYX_API::test {

class BexelTestRegisterMap : public cControlRegisters {
 public:
  BexelTestRegisterMap();
};

}  // namespace VYX_API::test
