#pragma once
// A hardware model whose high (module) bands start at a band number, for the
// tests of what the calibration tables do per band kind.
#include <cstdint>

#include "api/tests/support/FakeHW.h"

namespace VYX_API::test {

class BandHW : public FakeHW {
 public:
  using FakeHW::FakeHW;
  std::int32_t firstHighBand = 100;
  bool IsHighBandIndex(std::int32_t band) override { return band >= firstHighBand; }
};

}  // namespace VYX_API::test
