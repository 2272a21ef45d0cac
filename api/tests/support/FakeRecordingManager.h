#pragma once
// A stand-in device manager for the recorders' tests: FakeDataManager with
// the recording-header side of the device manager (RecordingHeaderSource),
// whose trigger settings, path delay and reference point are fixed values
// and whose connection can be lost after a number of checks; and a bench
// that wires it to fake RF control, hardware model and a calibration whose
// channel correction hands out an equalisation table.  Not thread-safe.
#include <stdexcept>

#include "api/consumers/RecordingHeaderSource.h"
#include "api/tests/support/FakeCalibration.h"
#include "api/tests/support/FakeChannelCorrection.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "api/tests/support/FakeIQConsumer.h"
#include "api/tests/support/FakeRFControl.h"
#include "api/tests/support/FakeUSBController.h"
#include "sigcore/infra/VecReal32.h"

namespace VYX_API::test {

// A channel correction whose equalisation table has `points` entries:
// frequency (i + 1) MHz, amplitude -0.5 i dB, phase 2 i.
class EqualizingCorrection : public FakeChannelCorrection {
 public:
  bool enabled = true;
  int points = 3;
  bool throws = false;
  bool GetCorrectionEnable() override { return enabled; }
  ReturnStatus GetEqualizationData(DSPL::VecReal32& f, DSPL::VecReal32& a, DSPL::VecReal32& p) override {
    if (throws) throw std::runtime_error("table unavailable");
    f.Resize(points);
    a.Resize(points);
    p.Resize(points);
    for (int i = 0; i < points; ++i) {
      f[i] = 1e6f * float(i + 1);
      a[i] = -0.5f * float(i);
      p[i] = 2.0f * float(i);
    }
    return noError;
  }
};

class CorrectionCalibration : public FakeCalibration {
 public:
  using FakeCalibration::FakeCalibration;
  EqualizingCorrection correction;
  ChannelCorrectionBase* GetChannelCorrection() override { return &correction; }
};

class FakeRecordingManager : public FakeDataManager, public RecordingHeaderSource {
 public:
  ReturnStatus connection = noError;
  int checksLeft = 1000;  // connection checks before the connection is lost
  ReferencePoint ref{1700000000, 123456789, 0xABCDEF0123ull, 112000000, 2};
  ReturnStatus HeaderConnectionCheck() override { return --checksLeft < 0 ? errorNotConnected : connection; }
  ReturnStatus HeaderCenterFreq(double* hz) override { return GetCenterFreq(hz); }
  std::int32_t GetTriggerMode() const override { return 1; }
  std::int32_t GetTriggerSource() const override { return 2; }
  std::int32_t GetTriggerTransition() const override { return 3; }
  double GetIFPowerTriggerLevel() const override { return -33.5; }
  double HeaderSignalPathDelay() override { return 4.25e-6; }
  ReferencePoint HeaderReferenceTime() override { return ref; }
};

// The manager with its objects: centre 2.4 GHz, level -10 dBm, gain scaling
// 3, digital IF 28 MHz on the RF path.
struct RecordingManagerBench {
  FakeRecordingManager manager;
  FakeRFControl rf;
  FakeUSBController usb;
  FakeHW hw{manager, &rf};
  FakeIQConsumer iq;
  CorrectionCalibration calibration{manager, rf, hw, usb, iq};
  RecordingManagerBench() {
    manager.hw = &hw;
    manager.calibration = &calibration;
    manager.centerFreq = 2.4e9;
    manager.referenceLevel = -10.0;
    manager.sampleGainScaling = 3.0;
    hw.freqSettings.DigitalIFFreq = 28e6;
    hw.freqSettings.LFPath = false;
  }
  // A manager that runs the recorders' checks on every object it offers
  // must outlive them: the bench is neither copied nor moved.
  RecordingManagerBench(const RecordingManagerBench&) = delete;
  RecordingManagerBench& operator=(const RecordingManagerBench&) = delete;
};

}  // namespace VYX_API::test
