#pragma once
// The swept consumer registered with the USB controller's producer over the
// emulated instrument on real time, with the RF control and the hardware
// stand-in that write frame descriptors to the instrument through the
// frame-descriptor sequencer, as the swept instances' hardware preparation
// does.  A fixture derives from it, connects in its SetUp and disconnects
// in its TearDown, after whatever uses the consumer has stopped.
#include <memory>

#include "api/manager/ConsumerSharedState.h"
#include "api/manager/FrameDescriptorSequencer.h"
#include "api/swept/SweptConsumer.h"
#include "api/tests/RFControlTestBench.h"
#include "api/tests/USBTestBench.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/FakeHW.h"
#include "platform/instrument/SystemClock.h"

namespace VYX_API::test {

struct SweptEmulatorRig {
  SweptEmulatorRig() : bench("bexel:B0000001", std::make_shared<SystemClock>()), consumer(&shared) {}

  void Connect() {
    usb = bench.ConnectStreamingWith(shared, consumer);
    rf = std::make_unique<TestRFControl>(nullptr, usb.get());
    rf->InstallFamily(1);
    hw = std::make_unique<FakeHW>(manager, rf.get());
  }
  void Disconnect() {
    if (usb) usb->Disconnect();
  }

  USBTestBench bench;
  ConsumerSharedState shared;
  SweptConsumer consumer;
  FakeDataManager manager;
  FrameDescriptorSequencer sequencer{&shared};
  std::unique_ptr<cUSBController> usb;  // joins the producer before the consumer goes
  std::unique_ptr<TestRFControl> rf;
  std::unique_ptr<FakeHW> hw;
};

}  // namespace VYX_API::test
