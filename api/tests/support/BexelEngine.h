#pragma once
// The device manager's calibration engine as the Bexel/Cazmir one, for tests
// that reach past the interface (the device library exports the engine's
// constructors, not its type information): known by its container.
#include "devices/bexel/calconst/CalibrationConstantsBexel.h"
#include "devices/bexel/calibration/cCalibrationBexel.h"
#include "devices/common/CalibrationBase.h"

namespace VYX_API::test {

// null for no engine or one of another family.
inline VYXBexel_API::cCalibrationBexel* AsBexelEngine(CalibrationBase* engine) {
  if (engine == nullptr ||
      dynamic_cast<VYXBexel_API::CalibrationConstantsBexel*>(engine->GetCalibrationConstants()) == nullptr)
    return nullptr;
  return static_cast<VYXBexel_API::cCalibrationBexel*>(engine);
}

}  // namespace VYX_API::test
