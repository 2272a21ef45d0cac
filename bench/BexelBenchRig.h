#pragma once
// The instrument of the Bexel/Cazmir hardware-model benchmarks: an emulated
// instrument of one PCB revision behind the recording kit tap, the real USB
// controller and RF control (family set up, components initialised) and the
// hardware model initialised (its 1 GHz tune done), with the test stand-in
// of the device manager.  TimeHost reports the host CPU time of a step: its
// wall time less the time spent inside the emulated backend.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/hardware/RFControl.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/UsbKitTap.h"
#include "api/usb/cUSBController.h"
#include "devices/bexel/hw/cHWBexel.h"
#include "devices/common/HardwareRecords.h"
#include "platform/instrument/EmulatedBus.h"
#include "platform/instrument/EmulatorBackend.h"
#include "platform/instrument/EmulatorConfig.h"
#include "platform/instrument/ManualClock.h"

namespace BenchSupport {

struct BexelRig {
  std::shared_ptr<VYX_API::ManualClock> clock = std::make_shared<VYX_API::ManualClock>();
  std::shared_ptr<VYX_API::EmulatedBus> bus;
  std::shared_ptr<VYX_API::test::UsbKitTap> tap;
  std::unique_ptr<VYX_API::cUSBController> usb;
  VYX_API::test::FakeDataManager manager;
  std::unique_ptr<VYX_API::RFControl> rf;
  std::unique_ptr<VYXBexel_API::cHWBexel> hw;
  bool ok = false;

  explicit BexelRig(int pcb) {
    std::vector<VYX_API::InstrumentSpec> specs;
    std::string error;
    VYX_API::EmulatorConfig::Parse("bexel:B0000001,model=VYXB03A,pcb=" + std::to_string(pcb), specs, error);
    bus = std::make_shared<VYX_API::EmulatedBus>(specs, clock);
    tap = std::make_shared<VYX_API::test::UsbKitTap>(std::make_shared<VYX_API::EmulatorBackend>(bus));
    tap->Record().recordPackets = false;
    usb = std::make_unique<VYX_API::cUSBController>(nullptr, tap);
    if (usb->Connect(0) != 0) return;
    manager.nomenclature = "VYXB03A";
    rf = std::make_unique<VYX_API::RFControl>(&manager, usb.get());
    rf->SetMillisecondSleep([](unsigned) {});
    rf->InitializeFamily(1);
    rf->InitializeComponents();
    hw = std::make_unique<VYXBexel_API::cHWBexel>(manager, *rf);
    VYX_API::InstrumentLimits limits{};
    hw->GetInstrumentLimits(&limits);
    ok = hw->Initialize() == 0;
  }
  std::uint64_t KitNs() const { return tap->Record().kitNs.load(); }

  // USB commands per call of step over `count` calls (recorded, not timed).
  template <class Step>
  double CommandsPer(int count, Step step) {
    tap->Record().Clear();
    tap->Record().recordPackets = true;
    for (int i = 0; i < count; ++i) step();
    tap->Record().recordPackets = false;
    return static_cast<double>(tap->Record().Count()) / count;
  }
};

// Host time of each iteration: its wall time less the time spent in the emulator.
template <class Step>
void TimeHost(benchmark::State& state, BexelRig& rig, Step step) {
  for (auto _ : state) {
    const std::uint64_t kitBefore = rig.KitNs();
    const auto start = std::chrono::steady_clock::now();
    if (!step()) {
      state.SkipWithError("step failed");
      return;
    }
    const double wallNs = static_cast<double>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
    state.SetIterationTime((wallNs - static_cast<double>(rig.KitNs() - kitBefore)) * 1e-9);
  }
}

}  // namespace BenchSupport
