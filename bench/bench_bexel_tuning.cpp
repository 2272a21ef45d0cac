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
// Both report host CPU time per call: the calling thread's processor time
// less its time inside the emulated instrument (InstrumentBenchRig.h says how).
// Counters: cmds/tune, USB commands per re-tune, counted before the timing
// (anything but one fails the run); reruns, the batches timed again
// because the thread waited for a CPU in them.
#include <benchmark/benchmark.h>

#include "bench/BenchPrivatePrefix.h"
#include "bench/BexelBenchRig.h"

namespace {

using namespace VYX_API;

BenchSupport::PrivatePrefix g_prefix;

using BenchSupport::TimeHost;
using Rig = BenchSupport::BexelRig;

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
  const double perTune = rig.CommandsPer(8, tune);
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

BENCHMARK(SameBandRetune)->Name("ours:SameBandRetune")->Arg(0)->Arg(1)->UseManualTime()->MinTime(0.05);
BENCHMARK(RefWritePacket)->Name("ref_writepacket:SameBandRetune")->Arg(0)->Arg(1)->UseManualTime()->MinTime(0.05);
