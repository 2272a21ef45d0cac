#pragma once
// A stand-in device manager whose GetCalibration answers a FakeCalibration,
// the calibration's own collaborators included: for tests of the parts that
// hand the manager's calibration object on (RF control's component
// initialisation, the synthesizer drivers).
#include "api/tests/support/FakeCalibration.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeIQConsumer.h"
#include "api/tests/support/FakeRFControl.h"
#include "api/tests/support/FakeUSBController.h"

namespace VYX_API::test {

struct CalibratedManager {
  CalibratedManager() { manager.calibration = &calibration; }
  CalibratedManager(const CalibratedManager&) = delete;
  CalibratedManager& operator=(const CalibratedManager&) = delete;

  FakeDataManager manager;
  FakeRFControl rf;
  FakeHW hw{manager, &rf};
  FakeUSBController usb;
  FakeIQConsumer iq;
  FakeCalibration calibration{manager, rf, hw, usb, iq};
};

}  // namespace VYX_API::test
