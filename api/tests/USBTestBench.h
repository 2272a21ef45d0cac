#pragma once
// Test bench of the USB controller: an emulated bus on a manual clock (or on
// real time, for streaming through the producer), wired straight into the
// controller through a recording tap, a fake wait clock that moves the manual
// clock instead of sleeping, and read-out of the shared log (the test process
// has a private log, see USBTestEnvironment.cpp).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/tests/Eventually.h"
#include "api/tests/support/UsbKitTap.h"
#include "api/usb/UsbDisconnectState.h"
#include "api/usb/UsbWaitClock.h"
#include "api/usb/cUSBController.h"
#include "hostutil/GlobalLogger.h"
#include "hostutil/LogMasks.h"
#include "platform/instrument/EmulatedBus.h"
#include "platform/instrument/EmulatorBackend.h"
#include "platform/instrument/EmulatorConfig.h"
#include "platform/instrument/ManualClock.h"

namespace VYX_API::test {

class USBTestBench {
 public:
  // description: the emulated bus in the VYX_EMULATOR grammar.
  explicit USBTestBench(const std::string& description = "bexel:B0000001") {
    std::vector<InstrumentSpec> specs;
    std::string error;
    EXPECT_TRUE(EmulatorConfig::Parse(description, specs, error)) << error;
    Build(specs);
  }
  explicit USBTestBench(const std::vector<InstrumentSpec>& specs) { Build(specs); }
  // The bus on busClock (e.g. real time) instead of the manual clock.
  USBTestBench(const std::string& description, std::shared_ptr<EmulatorClock> busClock) {
    std::vector<InstrumentSpec> specs;
    std::string error;
    EXPECT_TRUE(EmulatorConfig::Parse(description, specs, error)) << error;
    Build(specs, std::move(busClock));
  }

  void Build(const std::vector<InstrumentSpec>& specs, std::shared_ptr<EmulatorClock> busClock = nullptr) {
    // A build of only the test program leaves the nominal set unwritten:
    // said here, not by a connect without calibration far from the cause.
    std::string missing;
    EXPECT_TRUE(EmulatedBus::NominalCalibrationPlaced(specs, missing)) << missing;
    clock = std::make_shared<ManualClock>();
    bus = std::make_shared<EmulatedBus>(specs, busClock ? std::move(busClock) : clock);
    tap = std::make_shared<UsbKitTap>(std::make_shared<EmulatorBackend>(bus));
  }

  // The reboot wait's clock: reads the bus clock; a sleep moves it on.
  UsbWaitClock FakeClock() {
    UsbWaitClock c;
    auto bc = clock;
    c.nowMs = [bc] { return bc->NowUs() / 1000u; };
    c.sleepMs = [this, bc](std::uint32_t ms) {
      slept.push_back(ms);
      bc->AdvanceMs(ms);
    };
    return c;
  }

  std::unique_ptr<cUSBController> MakeController() {
    return std::make_unique<cUSBController>(nullptr, tap, FakeClock());
  }
  // A live-stream controller whose producer and consumers share `shared`.
  std::unique_ptr<cUSBController> MakeStreamingController(ConsumerSharedState& shared) {
    return std::make_unique<cUSBController>(nullptr, StreamingParameters{}, &shared, tap, FakeClock());
  }

  // A live-stream controller with consumer registered at its producer,
  // connected to device 0 (the disconnect state cleared first).
  std::unique_ptr<cUSBController> ConnectStreamingWith(ConsumerSharedState& shared, IConsumer& consumer) {
    UsbDisconnectState::SetDisconnected(false, 0);
    auto usb = MakeStreamingController(shared);
    usb->GetProducer()->AddConsumer(&consumer);
    EXPECT_EQ(usb->Connect(0), 0);
    return usb;
  }

  // Starts the run with the stream held back (stream mode 3) rather than
  // losing frames to a busy machine, from the run's first frame on.  The
  // producer thread sets the live mode when it begins, so the instrument's
  // data waits until that mode is replaced: no frame reaches a consumer in
  // live mode, and the run's frames are all there afterwards.
  bool RunHeldBack(cUSBController& usb, ConsumerSharedState& shared) {
    Instrument().StallData(true);
    shared.pacingMode.store(-1);
    const bool began = usb.Run() && Eventually([&] { return shared.pacingMode.load() == 0; });
    shared.pacingMode.store(3);
    Instrument().StallData(false);
    return began;
  }

  // The instrument's signal: one tone of amplitude counts at toneHz, noise
  // of 4 counts rms, and a trigger triggerSample samples into each run (-1: none).
  void SetToneAndTrigger(double toneHz, double counts, std::int64_t triggerSample) {
    auto lock = bus->Lock();
    auto model = Firmware().Frames().Model();
    model.tones = {FrameGenerator::Tone{toneHz, counts, 0.3}};
    model.noiseRms = 4.0;
    model.triggerSample = triggerSample;
    Firmware().Frames().SetModel(model);
  }
  std::uint64_t RunStartTick() {
    auto lock = bus->Lock();
    return Firmware().Frames().RunStartTick();
  }

  EmulatedInstrument& Instrument(std::size_t place = 0) { return bus->Instrument(place); }
  InstrumentFirmware& Firmware(std::size_t place = 0) { return bus->Instrument(place).Firmware(); }
  UsbKitTapRecord& Wire() { return tap->Record(); }

  std::shared_ptr<ManualClock> clock;
  std::shared_ptr<EmulatedBus> bus;
  std::shared_ptr<UsbKitTap> tap;
  std::vector<std::uint32_t> slept;
};

// The shared log with only `mask` switched on, emptied.
inline void StartLog(std::uint64_t mask) {
  GlobalLogger& log = GLOGGER();
  log.setCurrentLogMask(mask);
  log.setCurrentOptionMask(0);
  log.resetLog();
}

inline std::string LogText() {
  std::vector<char> buffer(1 << 20);
  GLOGGER().dumpLogData(buffer.data(), static_cast<int>(buffer.size()));
  return std::string(buffer.data());
}

inline bool LogHas(const std::string& text) { return LogText().find(text) != std::string::npos; }

}  // namespace VYX_API::test
