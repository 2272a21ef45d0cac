#pragma once
// Test support for the calibration-engine base: the recording fakes of the
// five objects the engine is built with, and the smallest engine (the pure
// slots answered, the base's references readable).
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeIQConsumer.h"
#include "api/tests/support/FakeRFControl.h"
#include "api/tests/support/FakeUSBController.h"
#include "devices/common/CalibrationBase.h"

namespace VYX_API::test {

class ProbeCalibration : public CalibrationBase {
 public:
  using CalibrationBase::CalibrationBase;
  CalibrationBaseConstants* GetCalibrationConstants() override { return nullptr; }
  ReturnStatus UpdateAllChannelCorrections() override { return noError; }
  ReturnStatus SetAllChannelCorrectionsExternalGain(double) override { return noError; }
  DataManagerBase* Manager() const { return m_manager; }
  RFControlBase* RF() const { return m_rfControl; }
  cHW* HW() const { return m_hw; }
  cUSBControlBase* USB() const { return m_usbControl; }
  IQConsumerInterface* IQ() const { return m_iqConsumer; }
};

struct Fixture {
  FakeDataManager manager;
  FakeRFControl rf;
  FakeHW hw{manager, &rf};
  FakeUSBController usb;
  FakeIQConsumer iq;
};

}  // namespace VYX_API::test
