#pragma once
// The raw reflection coefficient of one VNA frequency point, as the VNA
// swept processor makes it from the point's two captures; the result queue
// owns it until the device manager's VNA result call takes it.
#include <cstdint>

#include "api/manager/ReturnStatus.h"
#include "sigcore/infra/Cplx.h"

namespace VYX_API {

struct VNAResult {
  // The processor step's status (3004 malformed, 9000 ADC overrange, 9001
  // oscillator unlock, 303 invalid data).
  ReturnStatus status = noError;
  // OR of the captures' footer status flags.
  std::uint16_t statusFlags = 0;
  double requestedFrequency = 0.0;  // Hz
  double tgFrequency = 0.0;         // Hz
  DSPL::Cplx64 reflection{0.0, 0.0};

  // The frequency the controller's log names the result by (Hz).
  double Frequency() const { return requestedFrequency; }
};

}  // namespace VYX_API
