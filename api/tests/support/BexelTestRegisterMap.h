#pragma once
// The Bexel/Cazmir register map for tests of RF control and of the device
// manager: the series library's own map, under the name the tests know.
#include "devices/bexel/hw/cControlRegistersBexel.h"

namespace VYX_API::test {

class BexelTestRegisterMap : public VYXBexel_API::cControlRegistersBexel {};

}  // namespace VYX_API::test
