// A same-band re-tune of the Bexel/Cazmir hardware model against one bare
// write packet, both through the real RF control (its synthesizer drivers
// included) and USB controller against the emulated instrument.
//
// ours:SameBandRetune/<arch>   cHWBexel::SetCenterFreq inside its register
//                              transaction, alternating between two centre
//                              frequencies of one band, on LO architecture 0
//                              (PCB revision 3) or 1 (PCB revision 7, with the
//                              LO1 reference-clock search).
// ref_writepacket:SameBandRetune/<arch>
//                              one write packet of the same controller
//                              (cUSBController::WriteRegisters, one item).
//
// Both report host CPU time: the time per iteration outside the emulated
// backend (the tap times every call into it).  Counter cmds/tune: USB
// commands per re-tune, counted before the timing; anything but one fails
// the run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "api/hardware/RFControl.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/UsbKitTap.h"
#include "api/usb/cUSBController.h"
#include "devices/bexel/hw/cHWBexel.h"
#include "devices/common/HardwareRecords.h"
#include "bench/BenchPrivatePrefix.h"
#include "platform/instrument/EmulatedBus.h"
#include "platform/instrument/EmulatorBackend.h"
#include "platform/instrument/EmulatorConfig.h"
#include "platform/instrument/ManualClock.h"

namespace {

using namespace VYX_API;

BenchSupport::PrivatePrefix g_prefix;

// A connected instrument of one PCB revision with the family set up, the
// hardware model initialised (its 1 GHz tune done).
struct Rig {
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::shared_ptr<EmulatedBus> bus;
  std::shared_ptr<test::UsbKitTap> tap;
  std::unique_ptr<cUSBController> usb;
  test::FakeDataManager manager;
  std::unique_ptr<RFControl> rf;
  std::unique_ptr<VYXBexel_API::cHWBexel> hw;
  bool ok = false;

  explicit Rig(int pcb) {
    std::vector<InstrumentSpec> specs;
    std::string error;
    EmulatorConfig::Parse("bexel:B0000001,model=VYXB03A,pcb=" + std::to_string(pcb), specs, error);
    bus = std::make_shared<EmulatedBus>(specs, clock);
    tap = std::make_shared<test::UsbKitTap>(std::make_shared<EmulatorBackend>(bus));
    tap->Record().recordPackets = false;
    usb = std::make_unique<cUSBController>(nullptr, tap);
    if (usb->Connect(0) != 0) return;
    manager.nomenclature = "VYXB03A";
    rf = std::make_unique<RFControl>(&manager, usb.get());
    rf->SetMillisecondSleep([](unsigned) {});
    rf->InitializeFamily(1);
    rf->InitializeComponents();
    hw = std::make_unique<VYXBexel_API::cHWBexel>(manager, *rf);
    InstrumentLimits limits{};
    hw->GetInstrumentLimits(&limits);
    ok = hw->Initialize() == 0;
  }
  std::uint64_t KitNs() const { return tap->Record().kitNs.load(); }
};

// Host time of one iteration: its wall time less the time spent in the emulator.
template <class Step>
void TimeHost(benchmark::State& state, Rig& rig, Step step) {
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

int PcbOfArchitecture(std::int64_t architecture) { return architecture == 1 ? 7 : 3; }

void SameBandRetune(benchmark::State& state) {
  Rig rig(PcbOfArchitecture(state.range(0)));
  if (!rig.ok || rig.rf->GetLOArchitecture() != state.range(0)) {
    state.SkipWithError("set-up failed");
    return;
  }
  // Two centres of the 22 MHz to 2.18 GHz band, the band Initialize's tune selected.
  const double centres[2] = {1.5e9, 1.6e9};
  int next = 0;
  auto tune = [&rig, &centres, &next] {
    rig.rf->openTransaction();
    const ReturnStatus status = rig.hw->SetCenterFreq(centres[next], false, -1.0);
    rig.rf->closeTransaction();
    next ^= 1;
    return status == 0;
  };
  // Each centre once with its lock check, which caches the VCO settings
  // (a new LO1 frequency calibrates its VCO, a lock read in mid-packet).
  for (int i = 0; i < 2; ++i) {
    bool locked = false;
    if (!tune() || rig.hw->CheckLo1LockStatus(&locked, 20000) != 0 || !locked) {
      state.SkipWithError("the warm-up tune did not lock");
      return;
    }
  }
  // The commands of a few re-tunes, counted before the timing.
  constexpr int kCounted = 8;
  rig.tap->Record().Clear();
  rig.tap->Record().recordPackets = true;
  for (int i = 0; i < kCounted; ++i) tune();
  rig.tap->Record().recordPackets = false;
  const double perTune = static_cast<double>(rig.tap->Record().Count()) / kCounted;
  state.counters["cmds/tune"] = perTune;
  if (perTune != 1.0) {
    state.SkipWithError("a same-band re-tune must be one USB command");
    return;
  }
  TimeHost(state, rig, tune);
}

void RefWritePacket(benchmark::State& state) {
  Rig rig(PcbOfArchitecture(state.range(0)));
  if (!rig.ok) {
    state.SkipWithError("set-up failed");
    return;
  }
  RegisterEntry item{0x0200u, 1u};
  TimeHost(state, rig, [&rig, &item] { return rig.usb->WriteRegisters(&item, 1); });
}

}  // namespace

BENCHMARK(SameBandRetune)->Name("ours:SameBandRetune")->Arg(0)->Arg(1)->UseManualTime();
BENCHMARK(RefWritePacket)->Name("ref_writepacket:SameBandRetune")->Arg(0)->Arg(1)->UseManualTime();
