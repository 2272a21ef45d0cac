#pragma once
// The Orlin register map for tests of RF control: the set and clear aliases,
// the Orlin register numbers at the positions the readers use, and the
// descriptors of the fields the Orlin series has (every other field absent,
// width 0). The SPI chip selects and the LO1 synthesizer's own fields are
// left to the series library's map.
#include "devices/common/cControlRegisters.h"

namespace VYX_API::test {

class OrlinTestRegisterMap : public cControlRegisters {
 public:
  OrlinTestRegisterMap();
};

}  // namespace VYX_API::test
