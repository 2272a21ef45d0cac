#pragma once
// The instrument of the hardware-model benchmarks: an emulated instrument
// behind the recording kit tap, the real USB controller and RF control
// (family set up, components initialised), with the test stand-in of the
// device manager; the series rigs (BexelBenchRig.h, OrlinBenchRig.h) put the
// hardware model on top.  TimeHost reports the host CPU time of a step.
//
// How the host time is measured: the emulated instrument answers on the
// calling thread (it has no thread of its own), and the tap times every
// call into it (steady clock).  A batch of steps is timed on the steady
// clock and on the thread's processor clock (CLOCK_THREAD_CPUTIME_ID); the
// host time of a step is the batch's time less the time inside the tap,
// over the batch.  On a loaded machine the thread may wait for a CPU in the
// middle of a batch: a batch whose steady time exceeds its processor time
// is run again, so that what is kept is processor time of the calling
// thread alone.  The processor clock is read outside the steady-clock
// window, so its own cost stays out of the result.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/hardware/RFControl.h"
#include "api/tests/support/FakeDataManager.h"
#include "api/tests/support/UsbKitTap.h"
#include "api/usb/cUSBController.h"
#include "platform/instrument/EmulatedBus.h"
#include "platform/instrument/EmulatorBackend.h"
#include "platform/instrument/EmulatorConfig.h"
#include "platform/instrument/ManualClock.h"

namespace BenchSupport {

struct InstrumentRig {
  std::shared_ptr<VYX_API::ManualClock> clock = std::make_shared<VYX_API::ManualClock>();
  std::shared_ptr<VYX_API::EmulatedBus> bus;
  std::shared_ptr<VYX_API::test::UsbKitTap> tap;
  std::unique_ptr<VYX_API::cUSBController> usb;
  VYX_API::test::FakeDataManager manager;
  std::unique_ptr<VYX_API::RFControl> rf;
  // The USB controller connected and RF control set up.
  bool ready = false;

  // description: the emulated bus in the VYX_EMULATOR grammar (one
  // instrument); family: the RF control's family set-up.
  InstrumentRig(const std::string& description, unsigned family, const char* nomenclature) {
    std::vector<VYX_API::InstrumentSpec> specs;
    std::string error;
    VYX_API::EmulatorConfig::Parse(description, specs, error);
    bus = std::make_shared<VYX_API::EmulatedBus>(specs, clock);
    tap = std::make_shared<VYX_API::test::UsbKitTap>(std::make_shared<VYX_API::EmulatorBackend>(bus));
    tap->Record().recordPackets = false;
    usb = std::make_unique<VYX_API::cUSBController>(nullptr, tap);
    if (usb->Connect(0) != 0) return;
    manager.nomenclature = nomenclature;
    rf = std::make_unique<VYX_API::RFControl>(&manager, usb.get());
    rf->SetMillisecondSleep([](unsigned) {});
    rf->InitializeFamily(family);
    rf->InitializeComponents();
    ready = true;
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

// Processor time of the calling thread, ns.
inline std::int64_t ThreadCpuNs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

inline std::int64_t SteadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Host processor time of a step (see the top of this file), per call.
template <class Step>
void TimeHost(benchmark::State& state, InstrumentRig& rig, Step step) {
  constexpr int kBatch = 16;
  // Steady time beyond processor time that still counts as "on a CPU
  // throughout": the two clocks' granularity and an interrupt or two.
  constexpr std::int64_t kOffCpuToleranceNs = 2000;
  constexpr int kAttempts = 50;
  std::int64_t rerun = 0;
  for (auto _ : state) {
    double hostNs = 0.0;
    std::int64_t leastOffCpu = 0;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      const std::int64_t cpuStart = ThreadCpuNs();
      const std::uint64_t kitStart = rig.KitNs();
      const std::int64_t start = SteadyNs();
      for (int i = 0; i < kBatch; ++i) {
        if (!step()) {
          state.SkipWithError("step failed");
          return;
        }
      }
      const std::int64_t wall = SteadyNs() - start;
      const std::uint64_t kit = rig.KitNs() - kitStart;
      const std::int64_t offCpu = wall - (ThreadCpuNs() - cpuStart);
      // Of batches that all waited for a CPU, the one that waited least.
      if (attempt == 0 || offCpu < leastOffCpu) {
        leastOffCpu = offCpu;
        hostNs = static_cast<double>(wall) - static_cast<double>(kit);
      }
      if (offCpu <= kOffCpuToleranceNs) break;
      ++rerun;
    }
    state.SetIterationTime(hostNs / kBatch * 1e-9);
  }
  // Batches run again because the thread waited for a CPU in them.
  state.counters["reruns"] = static_cast<double>(rerun);
}

}  // namespace BenchSupport
