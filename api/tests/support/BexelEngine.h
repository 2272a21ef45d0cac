#pragma once
// The Bexel/Cazmir calibration engine end to end: a bench whose connect
// makes the device libraries' objects, and the device manager's engine as
// the Bexel/Cazmir one, for tests that reach past the interface (the device
// library exports the engine's constructors, not its type information).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "api/exports/VYX_API.h"
#include "api/manager/cDataManager.h"
#include "api/tests/ManagerTestBench.h"
#include "devices/bexel/calconst/CalibrationConstantsBexel.h"
#include "devices/bexel/calibration/cCalibrationBexel.h"
#include "devices/bexel/hw/cHWBexel.h"
#include "devices/common/CalibrationBase.h"
#include "platform/instrument/SystemClock.h"

namespace VYX_API::test {

// The Bexel/Cazmir hardware model as the manager holds it: reached through
// the interface's virtual table (the device library exports no other symbol).
[[gnu::noinline]] inline std::unique_ptr<cHW> NewBexelHW(DataManagerBase& manager, RFControlBase& rf) {
  return std::make_unique<VYXBexel_API::cHWBexel>(manager, rf);
}

// Known by its container; null for no engine or one of another family.
inline VYXBexel_API::cCalibrationBexel* AsBexelEngine(CalibrationBase* engine) {
  if (engine == nullptr ||
      dynamic_cast<VYXBexel_API::CalibrationConstantsBexel*>(engine->GetCalibrationConstants()) == nullptr)
    return nullptr;
  return static_cast<VYXBexel_API::cCalibrationBexel*>(engine);
}

// Connects device 0 through the C interface: its manager and the manager's
// Bexel/Cazmir engine (each checked).
inline void ConnectBexelEngine(cDataManager*& manager, VYXBexel_API::cCalibrationBexel*& engine) {
  ASSERT_EQ(DEVICE_Connect(0), 0);
  manager = cDataManager::Current();
  ASSERT_NE(manager, nullptr);
  engine = AsBexelEngine(manager->GetCalibration());
  ASSERT_NE(engine, nullptr);
}

// A bench on real time (the frames of a run must flow) whose connect makes
// the device libraries' RF control, hardware model, calibration engine, self
// tests, IQ block consumer and swept consumer.
inline std::unique_ptr<ManagerTestBench> DeviceLibraryBench(const std::string& description) {
  auto bench = std::make_unique<ManagerTestBench>(description, std::make_shared<SystemClock>());
  bench->factory->realRFControl = true;
  bench->factory->defaultBexelObjects = true;
  bench->factory->defaultBexelCalibration = true;
  bench->factory->defaultBexelDiagnostics = true;
  bench->factory->realIQConsumer = true;
  bench->factory->realSweptConsumer = true;
  return bench;
}

}  // namespace VYX_API::test
