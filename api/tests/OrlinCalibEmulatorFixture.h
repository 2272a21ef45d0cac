#pragma once
// The fixture of the Orlin calibration tests over the emulated instrument:
// the live USB controller connected to one Orlin instrument (by default
// "orlin:O0000001"), the real RF control
// initialised for the Orlin family, the Orlin hardware model on them
// (initialised), and the emulated firmware insisting on flash mode for its
// block commands.
#include <gtest/gtest.h>

#include <memory>

#include "api/hardware/RFControl.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/support/CalibratedManager.h"
#include "api/usb/cUSBController.h"
#include "devices/common/cHW.h"
#include "devices/orlin/cHWOrlin.h"

namespace VYX_API::test {

// The hardware model reached through the interface's table of operations
// (the device library exports its constructor only).
[[gnu::noinline]] inline std::unique_ptr<cHW> MakeOrlinCalibHardware(DataManagerBase& manager, RFControlBase& rf) {
  return std::make_unique<VYXOrlin_API::cHWOrlin>(manager, rf);
}

class OrlinCalibEmulatorFixture : public ::testing::Test {
 protected:
  explicit OrlinCalibEmulatorFixture(const char* description = "orlin:O0000001") : bench(description) {}
  void SetUp() override {
    StartLog(LOG_ERROR);
    usb = bench.MakeController();
    ASSERT_EQ(usb->Connect(0), 0);
    rf = std::make_unique<RFControl>(&calibrated.manager, usb.get());
    rf->SetMillisecondSleep([](unsigned) {});
    rf->InitializeFamily(0);
    rf->InitializeComponents();
    hw = MakeOrlinCalibHardware(calibrated.manager, *rf);
    InstrumentLimits limits{};
    hw->GetInstrumentLimits(&limits);
    ASSERT_EQ(hw->Initialize(), 0);
    bench.Firmware().SetRequireFlashMode(true);
  }
  VYXOrlin_API::cHWOrlin* Orlin() { return static_cast<VYXOrlin_API::cHWOrlin*>(hw.get()); }

  USBTestBench bench;
  std::unique_ptr<cUSBController> usb;
  CalibratedManager calibrated;
  std::unique_ptr<RFControl> rf;
  std::unique_ptr<cHW> hw;
};

}  // namespace VYX_API::test
