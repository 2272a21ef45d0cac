#pragma once
// The client's swept-IQ (auto-step) configuration: the argument of the device
// manager's SweptIQSetConfig, made by UseAutoStepping and by the spectrum
// measurement's auto-step set-up.  The lists are the caller's (borrowed).
#include <cstdint>

namespace VYX_API {

class SweptIQClientConfig {
 public:
  bool newConfig = true;              // the new form of the configuration
  std::int32_t count = 0;             // entries of both lists
  const double* frequencies = nullptr;  // step centre frequencies, Hz
  const double* spans = nullptr;        // step spans, Hz
};

}  // namespace VYX_API
