#pragma once
// The frequency list of the device manager's VNA start; the start's three
// integers complete it into the controller's configuration
// (VNAControllerAcquisitionConfig::FromRequest).
#include <vector>

namespace VYX_API {

class VNARequest {
 public:
  std::vector<double> frequencies;  // Hz, the sweep list
};

}  // namespace VYX_API
