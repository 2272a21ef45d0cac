#pragma once
// The captures of one VNA frequency point as the VNA swept controller hands
// them to the device manager (AcquireVNAData): one acquisition configuration
// per capture, reference channel first.  The manager takes the records over
// (it passes each on to the swept consumer).
#include <memory>
#include <vector>

#include "api/swept/SweptAcquisitionConfig.h"

namespace VYX_API {

class VNAAcquisitionList {
 public:
  std::vector<std::unique_ptr<SweptAcquisitionConfig>> acquisitions;
};

}  // namespace VYX_API
